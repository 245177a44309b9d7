#pragma once
#include <utility>
#include <vector>

#include "engine/core/event/Event.h"

namespace Kiv
{
// Base of objects that subscribe and die before the process ends: every subscription made through it is
// ended in its destructor, so no dispatch can reach the object once it is gone.
class SafeListener
{
public:
    class ISafeListenerRef
    {
    public:
        virtual ~ISafeListenerRef() = default;
        virtual void Unsubscribe() = 0;
    };

    template <typename T>
    class SafeListenerRef final : public ISafeListenerRef
    {
    public:
        SafeListenerRef(Event::Internal::IEventListener<T>* listener,
                        void (*unsubscribe)(Event::Internal::IEventListener<T>*))
            : listener(listener), unsubscribe(unsubscribe)
        {
        }
        void Unsubscribe() override { unsubscribe(listener); }

    private:
        Event::Internal::IEventListener<T>* listener;
        void (*unsubscribe)(Event::Internal::IEventListener<T>*);
    };

    SafeListener() = default;
    SafeListener(const SafeListener&) = delete;
    SafeListener& operator=(const SafeListener&) = delete;
    virtual ~SafeListener();

protected:
    template <typename T, typename Callable>
    void Subscribe(Callable&& callable)
    {
        Track<T>(Event::Subscribe<T>(EventListener<T>(std::forward<Callable>(callable))));
    }

    template <typename T, typename Owner>
    void Subscribe(Owner* owner, void (Owner::*method)(const T&))
    {
        Track<T>(Event::Subscribe<T>(EventListener<T>(owner, method)));
    }

    template <typename T, typename Owner>
    void Subscribe(const Owner* owner, void (Owner::*method)(const T&) const)
    {
        Track<T>(Event::Subscribe<T>(EventListener<T>(owner, method)));
    }

    // Ends every subscription now. The base destructor does this too, but only after the derived part is
    // gone: a subscriber that may be destroyed while another thread dispatches to it calls this first in
    // its own destructor, so a running call finishes before its members are destroyed.
    void EndSubscriptions();

    void ReleaseRefs();

private:
    template <typename T>
    void Track(const std::shared_ptr<EventListener<T>>& listener)
    {
        refs.push_back(new SafeListenerRef<T>(listener.get(), &Event::Unsubscribe<T>));
    }

    std::vector<ISafeListenerRef*> refs;
};
}  // namespace Kiv
