/*
 * Collects resumptions under a mutex and runs them on the thread that calls RunPending. Each entry
 * shares ownership of its link, so the link outlives its node until the entry has run.
 */
#include "engine/script/LatentResumeQueue.h"

#include <utility>

#include "engine/script/LatentResumeLink.h"

LatentResumeQueue& LatentResumeQueue::Get()
{
    static LatentResumeQueue queue;
    return queue;
}

void LatentResumeQueue::Post(std::shared_ptr<LatentResumeLink> link, std::uint32_t handle,
                             std::uint64_t ticket)
{
    std::lock_guard guard(mutex);
    pending.push_back(Entry{std::move(link), handle, ticket});
}

std::size_t LatentResumeQueue::RunPending()
{
    {
        std::lock_guard guard(mutex);
        // Takes only what is pending now: an entry posted by a resumption lands in the emptied
        // list and waits for the next call. The swap relies on running being empty, which the
        // clear below ensures.
        running.swap(pending);
    }
    const std::size_t count = running.size();
    // The queue's lock is not held here: a resumption may post again, and workers keep posting.
    for (Entry& entry : running)
    {
        entry.link->RunResumption(entry.handle, entry.ticket);
    }
    running.clear();
    return count;
}

std::size_t LatentResumeQueue::GetPendingCount()
{
    std::lock_guard guard(mutex);
    return pending.size();
}
