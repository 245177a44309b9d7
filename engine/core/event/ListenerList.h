#pragma once
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/event/DispatchFrames.h"
#include "engine/core/event/EventListener.h"

namespace Kiv::Event
{
namespace Internal
{
template <typename T>
struct ListenerEntry
{
    explicit ListenerEntry(std::shared_ptr<EventListener<T>> l)
        : listener(std::move(l)), target(&listener->Inner())
    {
    }
    std::shared_ptr<EventListener<T>> listener;
    IEventListener<T>* target;  // the listener's inner listener, called without the forwarding hop
    std::atomic<bool> removed{false};
};
}  // namespace Internal

// One event type's listeners, in subscription order.
//
// Writers (subscribe, unsubscribe) take a mutex, publish a new immutable array and retire the old one.
// A dispatch takes no lock and makes no copy: it shows the array it walks and the entry it calls in its
// thread's dispatch frame, and writers free a retired array only once no frame shows it. Unsubscribe marks
// the entry removed (a dispatch checks that just before the call) and then waits while a frame of another
// thread shows the entry, so the listener's owner may be destroyed when it returns.
template <typename T>
class ListenerList
{
public:
    using Entry = Internal::ListenerEntry<T>;
    using Entries = std::vector<std::shared_ptr<Entry>>;

    ListenerList() = default;
    ListenerList(const ListenerList&) = delete;
    ListenerList& operator=(const ListenerList&) = delete;
    ~ListenerList()
    {
        delete current.load(std::memory_order_relaxed);
        for (const Entries* array : retired)
        {
            delete array;
        }
    }

    void Append(std::shared_ptr<EventListener<T>> listener)
    {
        auto entry = std::make_shared<Entry>(std::move(listener));
        std::vector<const Entries*> unused;
        {
            std::lock_guard lock(mutex);
            auto next = std::make_unique<Entries>(*current.load(std::memory_order_relaxed));
            next->push_back(std::move(entry));
            Publish(std::move(next));
            // Retired arrays hold no removed entries here, so they are freed in batches.
            if (retired.size() >= reclaimAt)
            {
                Internal::DispatchFrames::WriterFence();
                unused = TakeUnwalked();
            }
        }
        Free(unused);
    }

    // Removes the first entry holding exactly this listener; does nothing when there is none.
    void Remove(const Internal::IEventListener<T>* listener)
    {
        std::shared_ptr<Entry> removed;
        std::vector<const Entries*> unused;
        {
            std::lock_guard lock(mutex);
            const Entries& now = *current.load(std::memory_order_relaxed);
            for (std::size_t i = 0; i < now.size(); ++i)
            {
                if (now[i]->listener.get() == listener)
                {
                    removed = now[i];
                    auto next = std::make_unique<Entries>(now);
                    next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
                    Publish(std::move(next));
                    removed->removed.store(true, std::memory_order_seq_cst);
                    Internal::DispatchFrames::WriterFence();
                    unused = TakeUnwalked();
                    break;
                }
            }
        }
        if (removed)
        {
            // Outside the lock: the running call may subscribe or unsubscribe on this list.
            Internal::DispatchFrames::WaitForCallsElsewhere(removed.get());
        }
        Free(unused);
    }

    void Dispatch(const T& event) const
    {
        Internal::DispatchFrame& frame = Internal::DispatchFrames::Enter();
        if (frame.asymmetric)
        {
            Walk<true>(frame, event);
        }
        else
        {
            Walk<false>(frame, event);
        }
        Internal::DispatchFrames::Leave();
    }

    std::size_t Size() const
    {
        std::lock_guard lock(mutex);
        return current.load(std::memory_order_relaxed)->size();
    }

private:
    template <bool Asymmetric>
    void Walk(Internal::DispatchFrame& frame, const T& event) const noexcept
    {
        // With the asymmetric fence a compiler barrier is enough here: the writers' membarrier orders
        // these stores before their reads of the frames.
        constexpr auto show = Asymmetric ? std::memory_order_release : std::memory_order_seq_cst;
        const Entries* walked = current.load(std::memory_order_seq_cst);
        for (;;)
        {
            frame.array.store(walked, show);
            std::atomic_signal_fence(std::memory_order_seq_cst);
            const Entries* now = current.load(std::memory_order_seq_cst);
            if (now == walked)
            {
                break;
            }
            walked = now;
        }
        for (const std::shared_ptr<Entry>& shared : *walked)
        {
            const Entry* entry = shared.get();
            frame.entry.store(entry, show);
            std::atomic_signal_fence(std::memory_order_seq_cst);
            if (entry->removed.load(std::memory_order_seq_cst))
            {
                continue;
            }
            try
            {
                entry->target->Invoke(event);
            }
            catch (...)
            {
                // A failing listener never stops the delivery nor reaches the raiser.
            }
        }
        frame.entry.store(nullptr, std::memory_order_release);
        frame.array.store(nullptr, std::memory_order_release);
    }

    // Under the mutex. Nothing changes when making room for the retired array fails.
    void Publish(std::unique_ptr<Entries> next)
    {
        retired.push_back(current.load(std::memory_order_relaxed));
        current.store(next.release(), std::memory_order_seq_cst);
    }

    // Under the mutex, after a writer fence: takes the retired arrays that no dispatch walks.
    std::vector<const Entries*> TakeUnwalked()
    {
        std::vector<const Entries*> unused;
        std::erase_if(retired,
                      [&](const Entries* array)
                      {
                          if (Internal::DispatchFrames::IsArrayWalked(array))
                          {
                              return false;
                          }
                          unused.push_back(array);
                          return true;
                      });
        reclaimAt = retired.size() + ReclaimBatch;
        return unused;
    }

    // Outside the mutex: freeing may destroy listeners, whose destructors may use this list.
    static void Free(const std::vector<const Entries*>& arrays)
    {
        for (const Entries* array : arrays)
        {
            delete array;
        }
    }

    static constexpr std::size_t ReclaimBatch = 16;

    mutable std::mutex mutex;
    std::atomic<const Entries*> current{new Entries()};
    std::vector<const Entries*> retired;  // under the mutex
    std::size_t reclaimAt = ReclaimBatch;
};

// Never destroyed: services live in a registry created before main, so they are destroyed after every
// list created later, and a service that ends its subscriptions in its destructor must still find its list.
template <typename T>
ListenerList<T>& GetListenerList()
{
    static ListenerList<T>* const list = new ListenerList<T>();
    return *list;
}
}  // namespace Kiv::Event
