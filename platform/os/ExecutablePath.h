#pragma once
#include <filesystem>

namespace Kiv::Platform
{
// Absolute path of the running executable (the target of /proc/self/exe); empty when it cannot be read.
std::filesystem::path ExecutablePath();
}  // namespace Kiv::Platform
