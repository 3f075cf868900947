# Refuses a wrong-way include between the libraries of src/ (run with cmake -P at build time).
#   LIBRARY   the library's name, for the message
#   SOURCES   a file listing the library's sources, one per line
#   ROOT      the src/ folder
#   OWN       the folders of src/ the library is made of
#   ALLOWED   the folders of src/ below it that it may include
#   FOLDERS   every library folder of src/ (an include under one of them is checked)
#   EXCEPTIONS  "file|include" pairs allowed for now
#   STAMP     written when every include goes the right way
# An include of a folder outside FOLDERS (platform/, system headers) is not this check's business.
cmake_minimum_required(VERSION 3.25)

file(STRINGS "${SOURCES}" sources)
# Longest folder first, so that printing/common wins over a shorter prefix.
set(folders ${FOLDERS})
list(SORT folders ORDER DESCENDING)
set(errors "")
foreach(source IN LISTS sources)
  if(source STREQUAL "")
    continue()
  endif()
  file(RELATIVE_PATH relative "${ROOT}" "${source}")
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
    set(target_folder "")
    foreach(folder IN LISTS folders)
      string(LENGTH "${folder}/" n)
      string(SUBSTRING "${included}" 0 ${n} head)
      if(head STREQUAL "${folder}/")
        set(target_folder "${folder}")
        break()
      endif()
    endforeach()
    if(target_folder STREQUAL "" OR target_folder IN_LIST OWN OR target_folder IN_LIST ALLOWED)
      continue()
    endif()
    if("${relative}|${included}" IN_LIST EXCEPTIONS)
      continue()
    endif()
    string(APPEND errors "  src/${relative}: #include \"${included}\" (${target_folder}/ is not below ${LIBRARY})\n")
  endforeach()
endforeach()

if(NOT errors STREQUAL "")
  string(REPLACE ";" ", " allowed_text "${ALLOWED}")
  if(allowed_text STREQUAL "")
    set(allowed_text "none")
  endif()
  message(FATAL_ERROR "wrong-way include in ${LIBRARY} (it may include its own folders and: ${allowed_text}):\n${errors}")
endif()
file(TOUCH "${STAMP}")
