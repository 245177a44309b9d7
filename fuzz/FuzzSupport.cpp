#include "fuzz/FuzzSupport.h"

#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace Kiv::Fuzz
{
namespace
{
std::filesystem::path MakeScratchFolder()
{
    std::error_code error;
    std::filesystem::path base = "/dev/shm";
    if (!std::filesystem::is_directory(base, error))
    {
        base = std::filesystem::temp_directory_path();
    }
    std::filesystem::path folder = base / ("kiv-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::atexit(
        []
        {
            std::error_code ignored;
            std::filesystem::remove_all(ScratchFolder(), ignored);
        });
    return folder;
}
}  // namespace

void QuietLogs()
{
    spdlog::set_level(spdlog::level::off);
}

const std::filesystem::path& ScratchFolder()
{
    static const std::filesystem::path folder = MakeScratchFolder();
    return folder;
}

std::filesystem::path WriteScratchFile(std::string_view relativePath, const std::uint8_t* data,
                                       std::size_t size)
{
    const std::filesystem::path path = ScratchFolder() / relativePath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}
}  // namespace Kiv::Fuzz
