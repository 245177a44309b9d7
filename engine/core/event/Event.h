#pragma once
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/core/event/EventListener.h"
#include "engine/core/event/ListenerList.h"

// Typed, synchronous events: one listener list per event type, delivered in subscription order on the
// raiser's thread.
//
// The lists are safe across threads (the level-loading thread subscribes components and raises events
// while the main thread dispatches):
// - a dispatch calls the listeners present when it began, in subscription order, without a lock and
//   without allocating (a thread's first dispatch, and its first at a new depth of nesting, make room
//   for the thread's dispatch frames once);
// - a listener subscribed during a dispatch is called from the next dispatch on;
// - a listener unsubscribed during a dispatch is not called after its removal, and Unsubscribe waits for a
//   call of that listener running on another thread to finish, so its owner may be destroyed afterwards;
// - listeners may dispatch, subscribe and unsubscribe re-entrantly.
namespace Kiv::Event
{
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
    GetListenerList<T>().Remove(listener);
}

template <typename T>
void Dispatch(const T& event)
{
    GetListenerList<T>().Dispatch(event);
}
}  // namespace Kiv::Event
