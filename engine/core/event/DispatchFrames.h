#pragma once
#include <atomic>

namespace Kiv::Event::Internal
{
// What one dispatch in progress shows other threads: the listener array it walks (so a writer does not
// free it) and the entry it is calling or about to call (so Unsubscribe can wait for that call).
struct DispatchFrame
{
    std::atomic<const void*> array{nullptr};
    std::atomic<const void*> entry{nullptr};
    // Whether the process has a cheap-reader/expensive-writer fence (Linux membarrier). With it, a
    // dispatch publishes with plain stores and the writers pay for the ordering; without it both sides
    // use sequentially consistent operations. Fixed for the life of the process.
    bool asymmetric = false;
    // The frames of the next and the previous nesting depth, used by the owning thread only.
    DispatchFrame* deeper = nullptr;
    DispatchFrame* shallower = nullptr;
};

// The calling thread's innermost frame in use (its depth-zero base frame when it is not dispatching); null
// before the thread's first dispatch.
extern thread_local constinit DispatchFrame* innermostFrame;

// One frame per thread and nesting depth, so a dispatch reads and writes no shared cache line and takes
// no lock. Frames live in per-thread records that are never freed: a record is handed to a new thread
// when its thread ends, and deeper nesting adds blocks of frames to it once.
class DispatchFrames
{
public:
    // The calling thread's frame for a dispatch one level deeper than its current one; every Enter is
    // paired with a Leave. Allocates only on a thread's first dispatch, or when it first reaches a new
    // block of depths.
    static DispatchFrame& Enter()
    {
        DispatchFrame* current = innermostFrame;
        if (current != nullptr && current->deeper != nullptr)
        {
            innermostFrame = current->deeper;
            return *current->deeper;
        }
        return EnterFirstTime();
    }

    static void Leave() noexcept { innermostFrame = innermostFrame->shallower; }

    // Orders every thread's earlier frame writes before the caller's later reads (a no-op without the
    // asymmetric fence, where the frames are written with sequentially consistent stores).
    static void WriterFence() noexcept;

    // After WriterFence: true when a dispatch on any thread, this one included, may walk the array.
    static bool IsArrayWalked(const void* array) noexcept;

    // After WriterFence: returns once no other thread is calling or about to call the entry. Calls on the
    // caller's own thread (a listener that ends its own subscription) are not waited for.
    static void WaitForCallsElsewhere(const void* entry) noexcept;

    // Tests only: called on the waiting thread each time WaitForCallsElsewhere finds the entry in a call on
    // another thread and begins to wait for it, so that a test can tell that Unsubscribe waits without
    // timing it. Null (the default) calls nothing.
    using WaitObserver = void (*)(const void* entry);
    static void SetWaitObserver(WaitObserver observer) noexcept;

private:
    static DispatchFrame& EnterFirstTime();
};
}  // namespace Kiv::Event::Internal
