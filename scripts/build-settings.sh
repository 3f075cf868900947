# Sourced by scripts/test and scripts/demo: the compiler cache's settings and the plain build's
# options, so that both configure build/plain alike and share one cache.
#
# A compiler cache, when there is one, makes a rebuild of unchanged sources cheap, in this folder
# or any other: paths under the checkout are hashed relative to it and the build folder is left
# out of the hash (line tables name it, but a cached object from another checkout serves as well),
# and the precompiled headers are cached with the objects that use them. Lookups go by the
# compiler's own list of the headers it read (depend mode), never by the preprocessed text: a
# precompiled header keeps the exact bytes of each header, and one served for a text that differs
# only in a comment makes every unit that includes the header again fail with redefinitions.
# The user's own ccache configuration (its cache folder and size) stays; these settings are the
# checkout's.
LAUNCHER=()
if command -v ccache >/dev/null 2>&1; then
  LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$(pwd -P)
  export CCACHE_NOHASHDIR=1
  export CCACHE_DEPEND=1
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
fi
# Line tables are all the failure reports need; full debug information costs compile time.
PLAIN_OPTIONS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
