// The allocator's policy for every program that links the engine, set once as the library loads.
//
// Large results and long statements allocate and free megabytes on every open and translation.
// By default the allocator maps blocks above 128 KiB afresh and returns freed memory at the top of
// the heap to the system, so every open pays for fresh pages again, and a fresh page costs more
// than the work done in it. Here blocks up to 32 MiB (the most the allocator allows) come from the
// heap, and up to 256 MiB of freed memory is kept for the next open. The policy is the whole
// process's, the host's allocations included (docs/engine.md says so and why).
#include <malloc.h>

namespace {

[[maybe_unused]] const bool kMemoryPolicy = [] {
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
  return true;
}();

}  // namespace
