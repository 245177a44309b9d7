#include "platform/os/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Kiv::Platform
{
namespace
{
std::string KindOf(mode_t mode)
{
    return S_ISDIR(mode) ? "it is a folder" : "it is not a regular file";
}

std::string SystemWords(int error, bool* missing)
{
    if (missing != nullptr)
    {
        *missing = error == ENOENT;
    }
    return error == ENOENT ? "there is no such file" : std::strerror(error);
}
}  // namespace

int OpenRegularFile(const std::filesystem::path& path, std::string& why, bool* missing)
{
    if (missing != nullptr)
    {
        *missing = false;
    }
    // Asked before opening as well: opening some devices has effects of its own.
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
    {
        why = SystemWords(errno, missing);
        return -1;
    }
    if (!S_ISREG(info.st_mode))
    {
        why = KindOf(info.st_mode);
        return -1;
    }
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
    {
        why = SystemWords(errno, missing);
        return -1;
    }
    if (::fstat(descriptor, &info) != 0)
    {
        why = SystemWords(errno, missing);
        ::close(descriptor);
        return -1;
    }
    if (!S_ISREG(info.st_mode))
    {
        why = KindOf(info.st_mode);
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

bool ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& out,
                     std::string& why)
{
    out.clear();
    const int descriptor = OpenRegularFile(path, why);
    if (descriptor < 0)
    {
        return false;
    }
    struct stat info
    {
    };
    const bool sized = ::fstat(descriptor, &info) == 0;
    if (sized && static_cast<unsigned long long>(info.st_size) > maxBytes)
    {
        why = "it holds " + std::to_string(info.st_size) + " bytes; at most " + std::to_string(maxBytes) +
              " are read";
        ::close(descriptor);
        return false;
    }
    // The file may grow after its size was read: the buffer grows with it, up to one byte beyond the bound.
    const std::size_t expected = sized ? static_cast<std::size_t>(info.st_size) : 0;
    out.resize(std::min(expected, maxBytes) + 1);
    std::size_t filled = 0;
    while (true)
    {
        if (filled == out.size())
        {
            if (out.size() > maxBytes)
            {
                break;
            }
            out.resize(std::min(maxBytes + 1, out.size() * 2));
        }
        const ssize_t got = ::read(descriptor, out.data() + filled, out.size() - filled);
        if (got < 0 && errno == EINTR)
        {
            continue;
        }
        if (got < 0)
        {
            why = std::strerror(errno);
            ::close(descriptor);
            out.clear();
            return false;
        }
        if (got == 0)
        {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    ::close(descriptor);
    if (filled > maxBytes)
    {
        why = "it holds more than " + std::to_string(maxBytes) + " bytes; at most " +
              std::to_string(maxBytes) + " are read";
        out.clear();
        return false;
    }
    out.resize(filled);
    return true;
}
}  // namespace Kiv::Platform
