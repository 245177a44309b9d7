#include "engine/core/event/Event.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/event/SafeListener.h"

namespace
{
// Each test uses its own event types so the process-wide lists start empty.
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

TEST(Event, DispatchFollowsSubscriptionOrderAndUnsubscribeRemovesByIdentity)
{
    std::vector<std::string> calls;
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
    Kiv::Event::Unsubscribe<OrderEvent>(first.get());
    Kiv::Event::Unsubscribe<OrderEvent>(third.get());
}

TEST(Event, ListenerExceptionsAreSwallowedAndDeliveryContinues)
{
    int reached = 0;
    Kiv::Event::Subscribe<ThrowEvent>([](const ThrowEvent&) { throw std::runtime_error("standard"); });
    Kiv::Event::Subscribe<ThrowEvent>([](const ThrowEvent&) { throw 42; });
    Kiv::Event::Subscribe<ThrowEvent>(std::function<void(const ThrowEvent&)>());  // bad_function_call
    Kiv::Event::Subscribe<ThrowEvent>([&](const ThrowEvent&) { ++reached; });
    EXPECT_NO_THROW(Kiv::Event::Dispatch(ThrowEvent{}));
    EXPECT_EQ(reached, 1);
}

TEST(Event, DispatchWithoutListenersDoesNothing)
{
    EXPECT_NO_THROW(Kiv::Event::Dispatch(NeverSubscribed{}));
    EXPECT_EQ(Kiv::Event::GetListenerList<NeverSubscribed>().Size(), 0u);
}

class Subscriber : public Kiv::SafeListener
{
public:
    explicit Subscriber(std::vector<std::string>& log) : log(log)
    {
        Subscribe<EventA>(this, &Subscriber::OnA);
        Subscribe<EventB>(this, &Subscriber::OnB);
        Subscribe<EventB>([this](const EventB& e)
                          { this->log.push_back("lambdaB" + std::to_string(e.value)); });
    }
    void OnA(const EventA&) { log.push_back("A"); }
    void OnB(const EventB& e) { log.push_back("B" + std::to_string(e.value)); }

private:
    std::vector<std::string>& log;
};

struct ConstReader
{
    void Read(const EventB& e) const { *seen = e.value; }
    int* seen;
};

TEST(Event, SafeListenerEndsExactlyItsOwnSubscriptions)
{
    std::vector<std::string> log;
    int otherA = 0;
    auto keepA = Kiv::Event::Subscribe<EventA>([&](const EventA&) { ++otherA; });
    int seen = 0;
    ConstReader reader{&seen};
    auto keepB = Kiv::Event::Subscribe<EventB>(Kiv::EventListener<EventB>(&reader, &ConstReader::Read));
    {
        Subscriber subscriber(log);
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
    EXPECT_EQ(otherA, 2);
    EXPECT_EQ(seen, 9);
}

TEST(Event, SubscriptionsMadeOrEndedDuringADispatch)
{
    // A listener subscribed during a dispatch is called from the next one; one removed during a
    // dispatch is not called after its removal.
    std::vector<std::string> log;
    std::shared_ptr<Kiv::EventListener<ReentrantEvent>> victim;
    bool subscribedLate = false;
    auto adder = Kiv::Event::Subscribe<ReentrantEvent>(
        [&](const ReentrantEvent&)
        {
            log.push_back("adder");
            if (!subscribedLate)
            {
                subscribedLate = true;
                Kiv::Event::Subscribe<ReentrantEvent>([&](const ReentrantEvent&) { log.push_back("late"); });
                Kiv::Event::Unsubscribe<ReentrantEvent>(victim.get());
            }
        });
    victim = Kiv::Event::Subscribe<ReentrantEvent>([&](const ReentrantEvent&) { log.push_back("victim"); });
    Kiv::Event::Dispatch(ReentrantEvent{});
    EXPECT_EQ(log, (std::vector<std::string>{"adder"}));
    log.clear();
    Kiv::Event::Dispatch(ReentrantEvent{});
    EXPECT_EQ(log, (std::vector<std::string>{"adder", "late"}));
}
}  // namespace
