# Adds every immediate subfolder of DIR that has a CMakeLists.txt.
function(kb_add_subdirectories DIR)
  file(GLOB children RELATIVE ${CMAKE_SOURCE_DIR}/${DIR} ${CMAKE_SOURCE_DIR}/${DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${DIR}/${child} AND EXISTS ${CMAKE_SOURCE_DIR}/${DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${CMAKE_SOURCE_DIR}/${DIR}/${child} ${CMAKE_BINARY_DIR}/${DIR}/${child})
    endif()
  endforeach()
endfunction()

# kb_add_test(NAME name SOURCES ... LIBS ... [GUI])
# One GoogleTest program, registered with CTest. GUI tests get the main that creates a
# QApplication on the offscreen platform; the others use gtest_main.
function(kb_add_test)
  cmake_parse_arguments(T "GUI" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${T_NAME} PRIVATE kb_test_gui_main)
  else()
    target_link_libraries(${T_NAME} PRIVATE kb_test_main)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  # The folders the program's tests read from (tests/support/TestPaths.h), in a unit of their
  # own: the other units' compilations name no folder, and a compiler cache serves any checkout.
  set(paths ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_paths.cpp)
  file(CONFIGURE OUTPUT ${paths} @ONLY CONTENT
"// Written by the build (kb_add_test): the folders of ${T_NAME}.
#include \"support/TestPaths.h\"

const char* kbtest::BinaryDir() { return R\"kbpath(@CMAKE_BINARY_DIR@)kbpath\"; }
const char* kbtest::TestSourceDir() { return R\"kbpath(@CMAKE_CURRENT_SOURCE_DIR@)kbpath\"; }
const char* kbtest::SourceDir() { return R\"kbpath(@CMAKE_SOURCE_DIR@)kbpath\"; }
")
  target_sources(${T_NAME} PRIVATE ${paths})
  set_source_files_properties(${paths} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  # Programs of several files use the one compiled copy of the test framework (and of Qt's
  # widgets) that their main library holds: one precompiled header per build, not one a program.
  list(LENGTH T_SOURCES n_sources)
  if(n_sources GREATER 2 AND NOT KB_FUZZ)
    if(T_GUI)
      target_precompile_headers(${T_NAME} REUSE_FROM kb_test_gui_main)
    else()
      target_precompile_headers(${T_NAME} REUSE_FROM kb_test_main)
    endif()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  include(GoogleTest)
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${T_TIMEOUT})
endfunction()

# kb_add_benchmark(NAME name [SMOKE_FILTER regex])
# Registers a benchmark program built in the calling folder: bench/run finds it in the list the
# build writes (bench-programs.txt in the build folder), and CTest runs each of its benchmarks
# once (test "bench.<name>") so that none stops running unnoticed. SMOKE_FILTER narrows that
# single pass (for instance to leave out the largest sizes); bench/run always runs everything.
function(kb_add_benchmark)
  cmake_parse_arguments(B "" "NAME;SMOKE_FILTER" "" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY KB_BENCH_PROGRAMS ${B_NAME})
  target_include_directories(${B_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/bench)
  if(NOT B_SMOKE_FILTER)
    set(B_SMOKE_FILTER ".")
  endif()
  add_test(NAME bench.${B_NAME}
           COMMAND ${B_NAME} --benchmark_min_time=0.000001 "--benchmark_filter=${B_SMOKE_FILTER}")
  set_tests_properties(bench.${B_NAME} PROPERTIES TIMEOUT 600 ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KB_BENCH_ONCE=1"
                       FAIL_REGULAR_EXPRESSION "ERROR OCCURRED")
endfunction()

# Writes the list of benchmark programs (one name a line) that bench/run reads.
function(kb_write_benchmark_list)
  get_property(programs GLOBAL PROPERTY KB_BENCH_PROGRAMS)
  list(SORT programs)
  list(JOIN programs "\n" text)
  file(WRITE ${CMAKE_BINARY_DIR}/bench-programs.txt "${text}\n")
endfunction()
