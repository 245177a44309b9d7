#include "platform/os/HeapRetention.h"

#include <malloc.h>

namespace Kiv::Platform
{
bool KeepFreedMemory()
{
    constexpr int LargestHeapBlock = 64 << 20;
    constexpr int KeptBytes = 128 << 20;
    // Either setting also ends the allocator's own adjustment of both.
    const bool block = mallopt(M_MMAP_THRESHOLD, LargestHeapBlock) == 1;
    const bool kept = mallopt(M_TRIM_THRESHOLD, KeptBytes) == 1;
    return block && kept;
}
}  // namespace Kiv::Platform
