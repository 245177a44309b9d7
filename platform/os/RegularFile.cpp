/*
 * Opens a path only if it is a regular file within a size bound, and reads it without passing that
 * bound. Open checks the path, opens it, then checks the descriptor again before keeping it;
 * ReadAll, ReadInto and Seek then work on that descriptor and share its position. The object owns
 * the descriptor until Close, Release or a move gives it up, and -1 means that it holds none.
 * Failures come back as false or -1 with a reason in the caller's string.
 */
#include "platform/os/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

namespace Kiv::Platform
{
namespace
{
// One hook for the whole process, atomic so that it can be set while another thread opens a file.
std::atomic<void (*)(const std::filesystem::path&)> beforeOpenHook{nullptr};

// What lies there when it is not a regular file, in a reader's words.
std::string KindOf(mode_t mode)
{
    const char* kind = S_ISDIR(mode)    ? "a folder"
                       : S_ISFIFO(mode) ? "a named pipe"
                       : S_ISSOCK(mode) ? "a socket"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                                        : nullptr;
    return kind != nullptr ? std::string("it is ") + kind + ", not a regular file"
                           : "it is not a regular file";
}

std::string TooLarge(std::uint64_t size, std::uint64_t maxBytes)
{
    return "it holds " + std::to_string(size) + " bytes; at most " + std::to_string(maxBytes) + " are read";
}
}  // namespace

RegularFile::~RegularFile()
{
    Close();
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
RegularFile::RegularFile(RegularFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      size_(other.size_),
      maxBytes_(other.maxBytes_),
      missing_(other.missing_),
      error_(other.error_),
      failedAtOpen_(other.failedAtOpen_)
{
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept
{
    // Moving onto itself would otherwise close the very file it should keep.
    if (this != &other)
    {
        Close();
        descriptor_ = std::exchange(other.descriptor_, -1);
        size_ = other.size_;
        maxBytes_ = other.maxBytes_;
        missing_ = other.missing_;
        error_ = other.error_;
        failedAtOpen_ = other.failedAtOpen_;
    }
    return *this;
}

bool RegularFile::Open(const std::filesystem::path& path, std::uint64_t maxBytes, std::string& why)
{
    // A file still held is closed first, so a failed Open leaves the object holding nothing.
    Close();
    size_ = 0;
    maxBytes_ = maxBytes;
    missing_ = false;
    error_ = 0;
    failedAtOpen_ = false;
    const auto systemFailure = [this, &why](int error)
    {
        error_ = error;
        // ENOTDIR means that a parent in the path is no folder, so the file cannot exist either.
        missing_ = error == ENOENT || error == ENOTDIR;
        why = missing_ ? "there is no such file" : std::strerror(error);
        return false;
    };
    // Asked before opening as well: opening some devices has effects of its own.
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
    {
        return systemFailure(errno);
    }
    if (!S_ISREG(info.st_mode))
    {
        why = KindOf(info.st_mode);
        return false;
    }
    // Runs between the check of the path and the open, so a file swapped here is judged by the
    // fstat below.
    if (const auto hook = beforeOpenHook.load())
    {
        hook(path);
    }
    int descriptor = -1;
    do
    {
        // Without O_NONBLOCK, a named pipe put at the path since the check would block the open
        // until a writer came.
        descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
    {
        failedAtOpen_ = true;
        return systemFailure(errno);
    }
    // What was opened decides, whatever the path showed a moment before.
    if (::fstat(descriptor, &info) != 0)
    {
        // Saved first, since close may overwrite errno.
        const int error = errno;
        ::close(descriptor);
        failedAtOpen_ = true;
        return systemFailure(error);
    }
    if (!S_ISREG(info.st_mode))
    {
        ::close(descriptor);
        why = KindOf(info.st_mode);
        return false;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > maxBytes)
    {
        ::close(descriptor);
        why = TooLarge(size, maxBytes);
        return false;
    }
    descriptor_ = descriptor;
    size_ = size;
    return true;
}

// Reads until the room is full or the file ends; a length below room with true therefore means the
// end was reached.
bool RegularFile::ReadInto(char* into, std::size_t room, std::size_t& length, std::string& why)
{
    length = 0;
    while (length < room)
    {
        const ssize_t got = ::read(descriptor_, into + length, room - length);
        if (got < 0 && errno == EINTR)
        {
            continue;
        }
        if (got < 0)
        {
            why = std::strerror(errno);
            return false;
        }
        if (got == 0)
        {
            break;
        }
        length += static_cast<std::size_t>(got);
    }
    return true;
}

// Reads from the descriptor's current position, so after a Seek or an earlier read only the rest
// is returned. On failure out is empty.
bool RegularFile::ReadAll(std::string& out, std::string& why)
{
    out.clear();
    if (descriptor_ < 0)
    {
        why = std::strerror(EBADF);
        return false;
    }
    // One byte beyond the size it had: the read then tells a file that grew, and goes on up to the bound.
    out.resize(static_cast<std::size_t>(std::min(size_, maxBytes_)) + 1);
    std::size_t filled = 0;
    while (true)
    {
        std::size_t got = 0;
        if (!ReadInto(out.data() + filled, out.size() - filled, got, why))
        {
            out.clear();
            return false;
        }
        filled += got;
        // A buffer left partly empty means the end of the file. With a size of 100 and a bound of
        // 1000, 101 bytes are asked for and 100 arrive. If the file has grown far past that, the
        // buffer goes 101, 202, 404, 808, 1001, and filling the last proves it too large.
        if (filled < out.size() || out.size() > maxBytes_)
        {
            break;
        }
        // Capped at one byte over the bound, which is enough to detect an excess without reading
        // the rest.
        out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(maxBytes_ + 1, out.size() * 2)));
    }
    if (filled > maxBytes_)
    {
        why = "it holds more than " + std::to_string(maxBytes_) + " bytes; at most " +
              std::to_string(maxBytes_) + " are read";
        out.clear();
        return false;
    }
    out.resize(filled);
    return true;
}

std::int64_t RegularFile::Seek(std::int64_t offset, int whence, std::string& why)
{
    const off_t place = ::lseek(descriptor_, static_cast<off_t>(offset), whence);
    if (place < 0)
    {
        why = std::strerror(errno);
        return -1;
    }
    return static_cast<std::int64_t>(place);
}

// The caller must close the returned descriptor; the object no longer will.
int RegularFile::Release()
{
    return std::exchange(descriptor_, -1);
}

void RegularFile::Close()
{
    if (descriptor_ >= 0)
    {
        ::close(std::exchange(descriptor_, -1));
    }
}

void RegularFile::SetBeforeOpenHook(void (*hook)(const std::filesystem::path& path))
{
    beforeOpenHook.store(hook);
}

bool ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& out,
                     std::string& why)
{
    out.clear();
    RegularFile file;
    // ReadAll runs only after a successful Open, and the file is closed on return either way.
    return file.Open(path, maxBytes, why) && file.ReadAll(out, why);
}
}  // namespace Kiv::Platform
