/*
 * Checks the event system, in which each event type has its own process-wide listener list and
 * Dispatch calls that list in subscription order. The tests cover removal by identity, listeners
 * that throw, lists that change while a dispatch walks them, and the release of removed listeners.
 * Subscriptions are ended by hand, by an EventSubscriptions helper or by the SafeListener base
 * class, and the list sizes and call logs show whether exactly the right ones are gone.
 */
#include "engine/core/event/Event.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/event/SafeListener.h"
#include "tests/support/EventSubscriptions.h"

namespace
{
// Each test uses its own event types and ends every subscription it makes, so the process-wide lists start
// empty, in any order and when the tests run again.
struct OrderEvent
{
    int value = 0;
};
struct ThrowEvent
{
};
struct NeverSubscribed
{
};
struct EventA
{
};
struct EventB
{
    int value = 0;
};
struct ReentrantEvent
{
};
struct SelfRemovingEvent
{
};
struct ReleaseEvent
{
};

TEST(Event, DispatchFollowsSubscriptionOrderAndUnsubscribeRemovesByIdentity)
{
    std::vector<std::string> calls;
    // The returned pointer is kept because Unsubscribe finds a listener by its address; two
    // listeners with equal callbacks would still be different ones.
    auto first = Kiv::Event::Subscribe<OrderEvent>([&](const OrderEvent& e)
                                                   { calls.push_back("first" + std::to_string(e.value)); });
    auto second = Kiv::Event::Subscribe<OrderEvent>([&](const OrderEvent&) { calls.push_back("second"); });
    auto third = Kiv::Event::Subscribe<OrderEvent>([&](const OrderEvent&) { calls.push_back("third"); });
    Kiv::Event::Dispatch(OrderEvent{1});
    EXPECT_EQ(calls, (std::vector<std::string>{"first1", "second", "third"}));

    calls.clear();
    Kiv::Event::Unsubscribe<OrderEvent>(second.get());
    Kiv::Event::Unsubscribe<OrderEvent>(second.get());  // no longer there: nothing happens
    Kiv::EventListener<OrderEvent> stranger([](const OrderEvent&) {});
    Kiv::Event::Unsubscribe<OrderEvent>(&stranger);  // never subscribed: nothing happens
    Kiv::Event::Dispatch(OrderEvent{2});
    EXPECT_EQ(calls, (std::vector<std::string>{"first2", "third"}));
    EXPECT_EQ(Kiv::Event::GetListenerList<OrderEvent>().Size(), 2u);
    // The callbacks refer to the local call log, so they must leave the process-wide list before
    // the test returns.
    Kiv::Event::Unsubscribe<OrderEvent>(first.get());
    Kiv::Event::Unsubscribe<OrderEvent>(third.get());
}

TEST(Event, ListenerExceptionsAreSwallowedAndDeliveryContinues)
{
    KivTest::EventSubscriptions subscriptions;
    int reached = 0;
    // Three ways to fail: a standard exception, a thrown int that a handler for std::exception
    // would miss, and an empty function that throws when called. The counter is subscribed last,
    // so it is reached only if delivery goes on after all three.
    subscriptions.Subscribe<ThrowEvent>([](const ThrowEvent&) { throw std::runtime_error("standard"); });
    subscriptions.Subscribe<ThrowEvent>([](const ThrowEvent&) { throw 42; });
    subscriptions.Subscribe<ThrowEvent>(std::function<void(const ThrowEvent&)>());  // bad_function_call
    subscriptions.Subscribe<ThrowEvent>([&](const ThrowEvent&) { ++reached; });
    EXPECT_NO_THROW(Kiv::Event::Dispatch(ThrowEvent{}));
    EXPECT_EQ(reached, 1);
}

TEST(Event, DispatchWithoutListenersDoesNothing)
{
    EXPECT_NO_THROW(Kiv::Event::Dispatch(NeverSubscribed{}));
    EXPECT_EQ(Kiv::Event::GetListenerList<NeverSubscribed>().Size(), 0u);
}

// Holds three subscriptions, two of them for EventB, and has no destructor of its own: ending them
// is left to SafeListener.
class Subscriber : public Kiv::SafeListener
{
public:
    explicit Subscriber(std::vector<std::string>& log) : log(log)
    {
        Subscribe<EventA>(this, &Subscriber::OnA);
        Subscribe<EventB>(this, &Subscriber::OnB);
        // The constructor parameter hides the member of the same name, so the member is reached
        // through the captured this.
        Subscribe<EventB>([this](const EventB& e)
                          { this->log.push_back("lambdaB" + std::to_string(e.value)); });
    }
    void OnA(const EventA&) { log.push_back("A"); }
    void OnB(const EventB& e) { log.push_back("B" + std::to_string(e.value)); }

private:
    std::vector<std::string>& log;
};

// Lets a listener be built from an object and a const member function. Since Read cannot change
// the object's own fields, it reports through a pointer.
struct ConstReader
{
    void Read(const EventB& e) const { *seen = e.value; }
    int* seen;
};

TEST(Event, SafeListenerEndsExactlyItsOwnSubscriptions)
{
    KivTest::EventSubscriptions subscriptions;
    std::vector<std::string> log;
    int otherA = 0;
    subscriptions.Subscribe<EventA>([&](const EventA&) { ++otherA; });
    int seen = 0;
    ConstReader reader{&seen};
    subscriptions.Subscribe<EventB>(Kiv::EventListener<EventB>(&reader, &ConstReader::Read));
    {
        Subscriber subscriber(log);
        // The reader, OnB and the lambda. After the scope only the reader is left.
        EXPECT_EQ(Kiv::Event::GetListenerList<EventB>().Size(), 3u);
        Kiv::Event::Dispatch(EventA{});
        Kiv::Event::Dispatch(EventB{7});
    }
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B7", "lambdaB7"}));
    EXPECT_EQ(Kiv::Event::GetListenerList<EventA>().Size(), 1u);
    EXPECT_EQ(Kiv::Event::GetListenerList<EventB>().Size(), 1u);
    Kiv::Event::Dispatch(EventA{});
    Kiv::Event::Dispatch(EventB{9});
    EXPECT_EQ(log.size(), 3u);  // the destroyed subscriber is never reached
    // One dispatch inside the scope and one after it: the outside listener is untouched by the
    // subscriber's end.
    EXPECT_EQ(otherA, 2);
    EXPECT_EQ(seen, 9);
}

TEST(Event, SubscriptionsMadeOrEndedDuringADispatch)
{
    // A listener subscribed during a dispatch is called from the next one; one removed during a
    // dispatch is not called after its removal.
    KivTest::EventSubscriptions subscriptions;
    std::vector<std::string> log;
    // Declared before the first listener, which captures it by reference, and filled only after
    // that listener is subscribed. This order makes the adder run first, while the victim is still
    // waiting for its turn.
    std::shared_ptr<Kiv::EventListener<ReentrantEvent>> victim;
    bool subscribedLate = false;
    subscriptions.Subscribe<ReentrantEvent>(
        [&](const ReentrantEvent&)
        {
            log.push_back("adder");
            if (!subscribedLate)
            {
                // Limits the change to the first dispatch, so that only one late listener is ever
                // added.
                subscribedLate = true;
                subscriptions.Subscribe<ReentrantEvent>([&](const ReentrantEvent&)
                                                        { log.push_back("late"); });
                Kiv::Event::Unsubscribe<ReentrantEvent>(victim.get());
            }
        });
    victim = subscriptions.Subscribe<ReentrantEvent>([&](const ReentrantEvent&) { log.push_back("victim"); });
    Kiv::Event::Dispatch(ReentrantEvent{});
    // The victim was in the list when the dispatch began but was removed before its turn, and the
    // late listener has to wait for the next dispatch.
    EXPECT_EQ(log, (std::vector<std::string>{"adder"}));
    log.clear();
    Kiv::Event::Dispatch(ReentrantEvent{});
    EXPECT_EQ(log, (std::vector<std::string>{"adder", "late"}));
}

TEST(Event, AListenerMayEndItsOwnSubscriptionWhileItRuns)
{
    int calls = 0;
    std::shared_ptr<Kiv::EventListener<SelfRemovingEvent>> self;
    // Declared first and assigned here, because the callback captures the variable by reference
    // and reads it only when it runs; a copy taken now would be null. The pointer also keeps the
    // listener alive while its own call removes it from the list.
    self = Kiv::Event::Subscribe<SelfRemovingEvent>(
        [&](const SelfRemovingEvent&)
        {
            ++calls;
            Kiv::Event::Unsubscribe<SelfRemovingEvent>(self.get());  // must not wait for itself
        });
    Kiv::Event::Dispatch(SelfRemovingEvent{});
    Kiv::Event::Dispatch(SelfRemovingEvent{});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Kiv::Event::GetListenerList<SelfRemovingEvent>().Size(), 0u);
}

TEST(Event, UnsubscribedListenersAreReleased)
{
    // More subscriptions than a writer keeps retired arrays for, so the batched freeing runs too.
    auto token = std::make_shared<int>(0);
    std::vector<std::shared_ptr<Kiv::EventListener<ReleaseEvent>>> listeners;
    for (int i = 0; i < 40; ++i)
    {
        // Each callback holds its own copy of the token, so the token's use count shows how many
        // listeners still exist: 41 after the loop, counting the local one.
        listeners.push_back(Kiv::Event::Subscribe<ReleaseEvent>([token](const ReleaseEvent&) { ++*token; }));
    }
    Kiv::Event::Dispatch(ReleaseEvent{});
    EXPECT_EQ(*token, 40);
    for (auto& listener : listeners)
    {
        Kiv::Event::Unsubscribe<ReleaseEvent>(listener.get());
        // Unsubscribe ends only the list's hold on the listener. The test's own pointer must go as
        // well before the use count can fall to 1.
        listener.reset();
    }
    EXPECT_EQ(token.use_count(), 1);  // no list, current or retired, still holds a listener
    Kiv::Event::Dispatch(ReleaseEvent{});
    EXPECT_EQ(*token, 40);
}
}  // namespace
