#pragma once
// Callgrind's client requests: no-ops outside valgrind, and without valgrind's headers.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else  // scripts/install-deps installs them; without them nothing is counted
#define RUNNING_ON_VALGRIND 0
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(label) (void)(label)
#endif
