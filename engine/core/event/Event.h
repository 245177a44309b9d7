#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/event/EventListener.h"

// Typed, synchronous events: one listener list per event type, delivered in subscription order on the
// raiser's thread.
//
// The lists are safe across threads (the level-loading thread subscribes components and raises events
// while the main thread dispatches):
// - a dispatch calls the listeners present when it began, in subscription order, without allocating;
// - a listener subscribed during a dispatch is called from the next dispatch on;
// - a listener unsubscribed during a dispatch is not called after its removal, and Unsubscribe waits for a
//   call of that listener running on another thread to finish, so its owner may be destroyed afterwards;
// - listeners may dispatch, subscribe and unsubscribe re-entrantly.
namespace Kiv::Event
{
namespace Internal
{
template <typename T>
struct ListenerEntry
{
    explicit ListenerEntry(std::shared_ptr<IEventListener<T>> l) : listener(std::move(l)) {}
    std::shared_ptr<IEventListener<T>> listener;
    std::atomic<bool> removed{false};
    std::recursive_mutex invoking;  // held while the listener runs
};
}  // namespace Internal

template <typename T>
class ListenerList
{
public:
    using Entry = Internal::ListenerEntry<T>;
    using Entries = std::vector<std::shared_ptr<Entry>>;

    std::shared_ptr<const Entries> Snapshot() const
    {
        std::lock_guard lock(mutex);
        return entries;
    }

    void Append(std::shared_ptr<Internal::IEventListener<T>> listener)
    {
        auto entry = std::make_shared<Entry>(std::move(listener));
        std::lock_guard lock(mutex);
        auto next = std::make_shared<Entries>(*entries);
        next->push_back(std::move(entry));
        entries = std::move(next);
    }

    // Removes the first entry holding exactly this listener; returns it (null when there is none).
    std::shared_ptr<Entry> Remove(const Internal::IEventListener<T>* listener)
    {
        std::lock_guard lock(mutex);
        for (std::size_t i = 0; i < entries->size(); ++i)
        {
            if ((*entries)[i]->listener.get() == listener)
            {
                std::shared_ptr<Entry> removed = (*entries)[i];
                auto next = std::make_shared<Entries>(*entries);
                next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
                entries = std::move(next);
                removed->removed.store(true);
                return removed;
            }
        }
        return nullptr;
    }

    std::size_t Size() const { return Snapshot()->size(); }

private:
    mutable std::mutex mutex;
    std::shared_ptr<const Entries> entries = std::make_shared<const Entries>();
};

template <typename T>
ListenerList<T>& GetListenerList()
{
    static ListenerList<T> list;
    return list;
}

template <typename T>
std::shared_ptr<EventListener<T>> Subscribe(EventListener<T>&& listener)
{
    auto shared = std::make_shared<EventListener<T>>(std::move(listener));
    GetListenerList<T>().Append(shared);
    return shared;
}

template <typename T, typename Callable,
          typename = std::enable_if_t<!std::is_same_v<std::decay_t<Callable>, EventListener<T>>>>
std::shared_ptr<EventListener<T>> Subscribe(Callable&& callable)
{
    return Subscribe<T>(EventListener<T>(std::forward<Callable>(callable)));
}

template <typename T>
void Unsubscribe(Internal::IEventListener<T>* listener)
{
    std::shared_ptr<Internal::ListenerEntry<T>> removed = GetListenerList<T>().Remove(listener);
    if (removed)
    {
        // Wait for a call running on another thread; a call on this thread (a listener removing itself)
        // passes the recursive lock.
        std::lock_guard wait(removed->invoking);
    }
}

template <typename T>
void Dispatch(const T& event)
{
    const auto entries = GetListenerList<T>().Snapshot();
    for (const auto& entry : *entries)
    {
        if (entry->removed.load())
        {
            continue;
        }
        std::lock_guard running(entry->invoking);
        if (entry->removed.load())
        {
            continue;
        }
        try
        {
            entry->listener->Invoke(event);
        }
        catch (...)
        {
            // A failing listener never stops the delivery nor reaches the raiser.
        }
    }
}
}  // namespace Kiv::Event
