/*
 * Resolves the /proc/self/exe link without throwing: a failure lands in the error code and gives
 * an empty path.
 */
#include "platform/os/ExecutablePath.h"

#include <system_error>

namespace Kiv::Platform
{
std::filesystem::path ExecutablePath()
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
    {
        return {};
    }
    return path;
}
}  // namespace Kiv::Platform
