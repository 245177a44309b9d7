#pragma once
// A regular file that turns into a named pipe between a reader's look at it and its open: the regular-file
// reader's hook, called between the two, puts a pipe in its place the first time a reader opens it. A
// reader that checks what it opened refuses the pipe at once. One that opened the path again after its look
// would wait there for a writer: a watch then opens the pipe's write end while a reader waits in its open
// (as PipeWatch does), so that such a reader reads an empty file and goes on, and the test sees what it made
// of it, never held for good. One swap at a time; the file is left as the pipe (the caller restores it).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/os/RegularFile.h"

namespace KivTest
{
class PipeSwap
{
public:
    explicit PipeSwap(std::filesystem::path file)
    {
        if (!std::filesystem::is_regular_file(file))
        {
            throw std::runtime_error("nothing to swap at " + file.string());
        }
        {
            const std::lock_guard lock(Mutex());
            Target() = std::filesystem::weakly_canonical(file);
        }
        SwappedFlag().store(false);
        Kiv::Platform::RegularFile::SetBeforeOpenHook(&Hook);
        watch_ = std::thread([this] { Watch(); });
    }
    ~PipeSwap()
    {
        Kiv::Platform::RegularFile::SetBeforeOpenHook(nullptr);
        stop_.store(true);
        watch_.join();
        const std::lock_guard lock(Mutex());
        Target().clear();
    }
    PipeSwap(const PipeSwap&) = delete;
    PipeSwap& operator=(const PipeSwap&) = delete;

    // Whether a reader came to open the file, and met the pipe.
    bool Swapped() const { return SwappedFlag().load(); }

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::filesystem::path& Target()
    {
        static std::filesystem::path target;
        return target;
    }
    static std::atomic<bool>& SwappedFlag()
    {
        static std::atomic<bool> swapped{false};
        return swapped;
    }

    static void Hook(const std::filesystem::path& path)
    {
        std::error_code error;
        const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
        const std::lock_guard lock(Mutex());
        if (error || SwappedFlag().load() || Target().empty() || canonical != Target())
        {
            return;
        }
        std::filesystem::remove(Target(), error);
        if (::mkfifo(Target().c_str(), 0600) == 0)
        {
            SwappedFlag().store(true);
        }
    }

    void Watch()
    {
        while (!stop_.load())
        {
            if (SwappedFlag().load())
            {
                std::filesystem::path target;
                {
                    const std::lock_guard lock(Mutex());
                    target = Target();
                }
                const int end = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (end >= 0)
                {
                    ::close(end);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::atomic<bool> stop_{false};
    std::thread watch_;
};
}  // namespace KivTest
