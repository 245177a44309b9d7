#pragma once
// A FIFO that tells whether a reader opened it, for tests of readers that must refuse a FIFO without
// opening it (opening one for reading waits for a writer, for ever when none comes). A writer thread waits
// in open() for a reader: a reader that opens the FIFO is met by it and reads an empty file, so it does not
// hang, and is seen; when nothing opened it, Release opens it itself to let the writer go. No clock is
// involved: the answer does not depend on how fast either side runs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace KivTest
{
class WatchedFifo
{
public:
    // Makes the FIFO (its folder must exist); Made() is false when the system refused.
    explicit WatchedFifo(std::filesystem::path path) : path_(std::move(path))
    {
        made_ = ::mkfifo(path_.c_str(), 0600) == 0;
        if (made_)
        {
            writer_ = std::thread(
                [this]
                {
                    const int descriptor = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
                    openedBeforeRelease_ = !released_.load();
                    if (descriptor >= 0)
                    {
                        ::close(descriptor);
                    }
                });
        }
    }
    ~WatchedFifo() { Release(); }
    WatchedFifo(const WatchedFifo&) = delete;
    WatchedFifo& operator=(const WatchedFifo&) = delete;

    bool Made() const { return made_; }

    // Whether anything opened the FIFO for reading before this call; removes the FIFO.
    bool Release()
    {
        if (writer_.joinable())
        {
            released_ = true;
            const int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            writer_.join();
            if (reader >= 0)
            {
                ::close(reader);
            }
            std::filesystem::remove(path_);
        }
        return openedBeforeRelease_;
    }

private:
    std::filesystem::path path_;
    bool made_ = false;
    std::atomic<bool> released_{false};
    std::atomic<bool> openedBeforeRelease_{false};
    std::thread writer_;
};
}  // namespace KivTest
