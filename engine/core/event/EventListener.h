/*
 * Wraps a callable or a member function so that a dispatch can call either through one virtual
 * Invoke per event type. The EventListener constructor chosen decides the inner listener:
 * callables go into a std::function, methods are stored beside their owner pointer. ListenerEntry
 * takes the inner listener out, so a dispatch skips the forwarding call. The owner is a plain
 * pointer, so the subscription must end before the owner is destroyed.
 */
#pragma once
#include <functional>
#include <memory>
#include <utility>

namespace Kiv::Event::Internal
{
// Declared here so that EventListener can befriend it; its definition lies in ListenerList.h,
// which includes this header.
template <typename T>
struct ListenerEntry;

template <typename T>
class IEventListener
{
public:
    virtual ~IEventListener() = default;
    virtual void Invoke(const T& event) = 0;
};

template <typename T>
class EventListenerLambda final : public IEventListener<T>
{
public:
    explicit EventListenerLambda(std::function<void(const T&)> function) : function(std::move(function)) {}
    // An empty function object throws std::bad_function_call, which the dispatch swallows.
    void Invoke(const T& event) override { function(event); }

private:
    std::function<void(const T&)> function;
};

template <typename Owner, typename T>
class EventListenerInstance final : public IEventListener<T>
{
public:
    using Method = void (Owner::*)(const T&);
    EventListenerInstance(Owner* owner, Method method) : owner(owner), method(method) {}
    void Invoke(const T& event) override { (owner->*method)(event); }

private:
    Owner* owner;
    Method method;
};

template <typename Owner, typename T>
class EventListenerInstanceConst final : public IEventListener<T>
{
public:
    using Method = void (Owner::*)(const T&) const;
    EventListenerInstanceConst(const Owner* owner, Method method) : owner(owner), method(method) {}
    void Invoke(const T& event) override { (owner->*method)(event); }

private:
    const Owner* owner;
    Method method;
};
}  // namespace Kiv::Event::Internal

namespace Kiv
{
// What the listener lists hold and what subscribers keep: owns one inner listener and forwards to it.
template <typename T>
class EventListener final : public Event::Internal::IEventListener<T>
{
public:
    // Takes part only for callables that accept a const T&. The callable must also be copyable, as
    // std::function requires.
    template <typename Callable,
              typename = std::enable_if_t<std::is_invocable_v<Callable&, const T&> &&
                                          !std::is_same_v<std::decay_t<Callable>, EventListener>>>
    explicit EventListener(Callable&& callable)
        : inner(std::make_unique<Event::Internal::EventListenerLambda<T>>(
              std::function<void(const T&)>(std::forward<Callable>(callable))))
    {
    }

    template <typename Owner>
    EventListener(Owner* owner, void (Owner::*method)(const T&))
        : inner(std::make_unique<Event::Internal::EventListenerInstance<Owner, T>>(owner, method))
    {
    }

    // A pointer to a const method has its own type, so it needs this overload, which also admits a
    // const owner.
    template <typename Owner>
    EventListener(const Owner* owner, void (Owner::*method)(const T&) const)
        : inner(std::make_unique<Event::Internal::EventListenerInstanceConst<Owner, T>>(owner, method))
    {
    }

    // Moving hands over the inner listener and leaves the source with none, so a moved-from
    // listener must not be invoked.
    EventListener(EventListener&&) noexcept = default;
    EventListener& operator=(EventListener&&) noexcept = default;

    void Invoke(const T& event) override { inner->Invoke(event); }

private:
    friend struct Event::Internal::ListenerEntry<T>;  // a dispatch calls the inner listener directly
    Event::Internal::IEventListener<T>& Inner() const { return *inner; }

    std::unique_ptr<Event::Internal::IEventListener<T>> inner;
};
}  // namespace Kiv
