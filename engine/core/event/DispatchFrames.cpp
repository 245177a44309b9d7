/*
 * Keeps a chain of frames for each dispatching thread, which other threads scan to learn which
 * listener arrays and entries are in use. A thread adopts a record on its first dispatch and gives
 * it back when it ends; nested dispatches step down the chain and add a block where it runs out. A
 * writer publishes its change, calls WriterFence and only then scans, so a dispatch that the scan
 * misses is bound to see the change. Records and blocks stay allocated, which lets scans run
 * without a lock.
 */
#include "engine/core/event/DispatchFrames.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace Kiv::Event::Internal
{
thread_local constinit DispatchFrame* innermostFrame = nullptr;

namespace
{
constexpr int FramesPerBlock = 8;

struct FrameBlock
{
    // Chains the block's frames below `above`.
    FrameBlock(bool asymmetric, DispatchFrame& above)
    {
        // Links neighbours both ways. The last frame's deeper pointer stays null, which tells
        // EnterFirstTime that the block is used up.
        DispatchFrame* shallower = &above;
        for (DispatchFrame& frame : frames)
        {
            frame.asymmetric = asymmetric;
            frame.shallower = shallower;
            shallower->deeper = &frame;
            shallower = &frame;
        }
    }
    DispatchFrame frames[FramesPerBlock];
    std::atomic<FrameBlock*> next{nullptr};  // appended by the owning thread, read by writers
};

struct ThreadRecord
{
    // The base is declared before the block, so it is already initialized when the block's
    // constructor writes its deeper pointer.
    explicit ThreadRecord(bool asymmetric) : first(asymmetric, base) {}
    DispatchFrame base;  // depth zero: never dispatched from, so never shown
    FrameBlock first;
    ThreadRecord* next = nullptr;  // set before the record is published, then never changed
    std::atomic<bool> inUse{true};
};

// Every record ever made, newest first; records are never removed, so readers walk the chain freely.
std::atomic<ThreadRecord*> records{nullptr};

thread_local ThreadRecord* ownRecord = nullptr;
thread_local bool threadEnding = false;

std::atomic<DispatchFrames::WaitObserver> waitObserver{nullptr};

// Hands the thread's record back when the thread ends.
struct RecordRelease
{
    ~RecordRelease()
    {
        threadEnding = true;
        if (ownRecord != nullptr)
        {
            // Sends a later dispatch on this thread back through EnterFirstTime, instead of into
            // frames that a new thread may own by then.
            innermostFrame = nullptr;
            ownRecord->inUse.store(false, std::memory_order_release);
            ownRecord = nullptr;
        }
    }
};
thread_local RecordRelease recordRelease;

bool RegisterAsymmetricFence()
{
    const long commands = syscall(__NR_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
    // A negative result means the kernel refused the query; otherwise it is a bit mask of
    // supported commands. Returning false makes dispatches use sequentially consistent stores.
    if (commands < 0 || (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0)
    {
        return false;
    }
    return syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
}

bool Asymmetric()
{
    // Decided once, because frames and writers must agree: release stores without the writers'
    // membarrier could stay unseen by a scan.
    static const bool asymmetric = RegisterAsymmetricFence();
    return asymmetric;
}

ThreadRecord* AdoptRecord()
{
    for (ThreadRecord* record = records.load(std::memory_order_acquire); record != nullptr;
         record = record->next)
    {
        // The load skips busy records without writing to their cache line; the exchange settles
        // the race when two threads see the same free record. Its acquire pairs with the release
        // in RecordRelease, so the new owner sees the blocks added by the previous one.
        if (!record->inUse.load(std::memory_order_relaxed) &&
            !record->inUse.exchange(true, std::memory_order_acquire))
        {
            return record;
        }
    }
    auto* record = new ThreadRecord(Asymmetric());
    record->next = records.load(std::memory_order_relaxed);
    // A failed exchange writes the current head into record->next, so the empty loop body retries
    // with the right successor.
    while (!records.compare_exchange_weak(record->next, record, std::memory_order_acq_rel,
                                          std::memory_order_relaxed))
    {
    }
    return record;
}

template <typename Visit>
void ForEachFrame(const Visit& visit)
{
    for (ThreadRecord* record = records.load(std::memory_order_acquire); record != nullptr;
         record = record->next)
    {
        for (FrameBlock* block = &record->first; block != nullptr;
             block = block->next.load(std::memory_order_acquire))
        {
            for (DispatchFrame& frame : block->frames)
            {
                visit(*record, frame);
            }
        }
    }
}
}  // namespace

DispatchFrame& DispatchFrames::EnterFirstTime()
{
    if (innermostFrame == nullptr)
    {
        ownRecord = AdoptRecord();
        if (!threadEnding)
        {
            (void)&recordRelease;  // constructs it, so the record returns when the thread ends
        }
        // A dispatch from a destructor that runs after the release keeps its record for good.
        innermostFrame = &ownRecord->base;
    }
    DispatchFrame* current = innermostFrame;
    // With eight frames per block, depths 1 to 8 use the first block and the ninth nested dispatch
    // gets here with no deeper frame.
    if (current->deeper == nullptr)
    {
        FrameBlock* last = &ownRecord->first;
        while (FrameBlock* next = last->next.load(std::memory_order_relaxed))
        {
            last = next;
        }
        // The constructor links the new frames below the current one before the release store
        // shows the block to scanning threads.
        last->next.store(new FrameBlock(Asymmetric(), *current), std::memory_order_release);
    }
    innermostFrame = current->deeper;
    return *innermostFrame;
}

void DispatchFrames::WriterFence() noexcept
{
    if (Asymmetric() && syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) != 0)
    {
        // Registered at start, so this cannot fail; going on would let a dispatch reach a dead listener.
        std::fputs("membarrier failed after registration\n", stderr);
        std::abort();
    }
}

bool DispatchFrames::IsArrayWalked(const void* array) noexcept
{
    bool walked = false;
    ForEachFrame([&](const ThreadRecord&, const DispatchFrame& frame)
                 { walked = walked || frame.array.load(std::memory_order_seq_cst) == array; });
    return walked;
}

void DispatchFrames::WaitForCallsElsewhere(const void* entry) noexcept
{
    // Null when this thread has no record; then no record is skipped.
    const ThreadRecord* self = ownRecord;
    ForEachFrame(
        [&](const ThreadRecord& record, const DispatchFrame& frame)
        {
            if (&record == self)
            {
                return;
            }
            // Ends once the frame shows another entry or null. A later dispatch may show the entry
            // again briefly, but it finds the removed mark and moves on without calling.
            for (int round = 0; frame.entry.load(std::memory_order_seq_cst) == entry; ++round)
            {
                if (round == 0)
                {
                    if (const WaitObserver observer = waitObserver.load(std::memory_order_acquire))
                    {
                        observer(entry);
                    }
                }
                if (round < 64)
                {
                    std::this_thread::yield();
                }
                else
                {
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                }
            }
        });
}

void DispatchFrames::SetWaitObserver(WaitObserver observer) noexcept
{
    waitObserver.store(observer, std::memory_order_release);
}
}  // namespace Kiv::Event::Internal
