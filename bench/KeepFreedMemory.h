#pragma once
#include <malloc.h>

// Keeps freed memory in the heap for the whole benchmark program. Otherwise glibc hands large blocks back
// to the kernel as they are freed, each iteration's multi-megabyte buffers come back as fresh pages, and
// the page faults (very dear on a virtual machine) swamp what is being compared; which blocks go back
// also depends on what the program allocated before, so results would depend on the order of benchmarks.
namespace KivBench
{
[[maybe_unused]] inline const bool freedMemoryKept = []
{
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    return true;
}();
}  // namespace KivBench
