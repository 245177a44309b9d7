#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class LatentResumeLink;

// Resumptions of latent nodes waiting for the main thread. Workers of the Delay and Timeline nodes never
// run a graph themselves: they post the resumption here, and the node-script manager's tick runs the
// waiting ones on the main thread, in the order they were posted.
class LatentResumeQueue
{
public:
    static LatentResumeQueue& Get();

    // Any thread.
    void Post(std::shared_ptr<LatentResumeLink> link, std::uint32_t handle, std::uint64_t ticket);
    // Main thread: runs every resumption posted before the call; returns how many there were.
    std::size_t RunPending();
    std::size_t GetPendingCount();

private:
    struct Entry
    {
        std::shared_ptr<LatentResumeLink> link;
        std::uint32_t handle = 0;
        std::uint64_t ticket = 0;
    };

    std::mutex mutex;
    std::vector<Entry> pending;
    std::vector<Entry> running;  // kept between calls for its capacity; main thread only
};
