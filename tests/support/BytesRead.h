#pragma once
// How many bytes the process has read so far, through read() and its kin, from /proc/self/io ("rchar"): a
// test compares it before and after a reader ran to tell that a refused file was not read, without a clock.
#include <cstdint>
#include <fstream>
#include <string>

namespace KivTest
{
inline std::uint64_t BytesReadByProcess()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
    {
        if (key == "rchar:")
        {
            return value;
        }
    }
    return 0;
}
}  // namespace KivTest
