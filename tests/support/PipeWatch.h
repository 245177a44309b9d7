#pragma once
// Named pipes where files are expected, and a watch that tells whether anything opened one to read it.
// Opening a named pipe to read waits until something opens it to write; opening its write end without
// waiting succeeds only while a reader has it open (or waits in its open). The watch tries that on each pipe
// again and again: when it succeeds, it counts the pipe as opened and closes its end at once, so a reader
// waiting there reads an empty file and goes on. A reader that opens a pipe is therefore always seen (it
// waits until the watch comes by), whatever the timing, and never holds a test for good.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace KivTest
{
class PipeWatch
{
public:
    // Makes a named pipe at each path (nothing may lie there yet) and starts watching them.
    explicit PipeWatch(std::vector<std::filesystem::path> pipes)
        : pipes_(std::move(pipes)), opened_(pipes_.size())
    {
        for (const std::filesystem::path& pipe : pipes_)
        {
            if (::mkfifo(pipe.c_str(), 0600) != 0)
            {
                throw std::runtime_error("cannot make the named pipe " + pipe.string());
            }
        }
        thread_ = std::thread([this] { Watch(); });
    }
    ~PipeWatch()
    {
        Stop();
        for (const std::filesystem::path& pipe : pipes_)
        {
            std::error_code error;
            std::filesystem::remove(pipe, error);
        }
    }
    PipeWatch(const PipeWatch&) = delete;
    PipeWatch& operator=(const PipeWatch&) = delete;

    // Ends the watch; a reader that opens a pipe after this waits for good.
    void Stop()
    {
        stop_.store(true);
        if (thread_.joinable())
        {
            thread_.join();
        }
    }
    // How many times a reader had the pipe open when the watch came by (after Stop).
    std::size_t Opened(std::size_t pipe) const { return opened_[pipe]; }

private:
    void Watch()
    {
        while (!stop_.load())
        {
            for (std::size_t i = 0; i < pipes_.size(); ++i)
            {
                const int end = ::open(pipes_[i].c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (end >= 0)
                {
                    ++opened_[i];
                    ::close(end);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::vector<std::filesystem::path> pipes_;
    std::vector<std::size_t> opened_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
}  // namespace KivTest
