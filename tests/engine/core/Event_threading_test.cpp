#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/event/DispatchFrames.h"
#include "engine/core/event/Event.h"
#include "engine/core/event/SafeListener.h"
#include "tests/support/EventSubscriptions.h"

namespace
{
struct LoadEvent
{
    int value = 0;
};

class Component : public Kiv::SafeListener
{
public:
    explicit Component(std::atomic<int>& hits) : hits(hits) { Subscribe<LoadEvent>(this, &Component::On); }
    ~Component() override { EndSubscriptions(); }
    void On(const LoadEvent& e) { hits.fetch_add(e.value, std::memory_order_relaxed); }

private:
    std::atomic<int>& hits;
};

// The level-loading thread creates and destroys subscribers while the main thread dispatches: no race,
// no call into a destroyed subscriber (ThreadSanitizer and AddressSanitizer watch this test).
TEST(EventThreading, SubscribeAndUnsubscribeWhileAnotherThreadDispatches)
{
    KivTest::EventSubscriptions subscriptions;
    std::atomic<int> hits{0};
    std::atomic<int> steady{0};
    subscriptions.Subscribe<LoadEvent>([&](const LoadEvent&) { steady.fetch_add(1); });
    std::atomic<bool> done{false};

    std::thread loader(
        [&]
        {
            for (int i = 0; i < 2000; ++i)
            {
                auto component = std::make_unique<Component>(hits);
                if (i % 3 == 0)
                {
                    Kiv::Event::Dispatch(LoadEvent{1});  // the loader raises events too
                }
            }
            done = true;
        });

    int dispatched = 0;
    while (!done.load())
    {
        Kiv::Event::Dispatch(LoadEvent{1});
        ++dispatched;
    }
    loader.join();

    EXPECT_EQ(steady.load(), dispatched + 667);  // the permanent listener saw every dispatch
    EXPECT_EQ(Kiv::Event::GetListenerList<LoadEvent>().Size(), 1u);
    EXPECT_GE(hits.load(), 667);  // each loader dispatch reached at least its own live component
}

struct NestedEvent
{
    int depth = 0;
};

// The waits that Unsubscribe began for calls on other threads (the removal's wait observer).
std::atomic<int> waitsBegun{0};

// A listener that raises nested dispatches of its own type blocks in one of them, on another thread:
// Unsubscribe returns only after that call has finished. Blocking in the innermost call, and in the
// outermost one after twelve nested dispatches have come and gone (deeper than one block of frames),
// checks that each nesting depth shows its own call. The order is what is checked: Unsubscribe reports
// that it waits for the blocked call (or returns, which fails the test) before the call is let go.
TEST(EventThreading, UnsubscribeWaitsForTheCallRunningOnAnotherThread)
{
    Kiv::Event::Internal::DispatchFrames::SetWaitObserver([](const void*) { waitsBegun.fetch_add(1); });
    struct Case
    {
        int depth;
        int blockAt;
    };
    for (const Case c : {Case{0, 0}, Case{12, 0}, Case{12, 12}})
    {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << ", blocking at " << c.blockAt);
        std::atomic<bool> entered{false};
        std::atomic<bool> release{false};
        std::atomic<bool> finished{false};
        std::atomic<int> calls{0};
        auto nesting = Kiv::Event::Subscribe<NestedEvent>(
            [&](const NestedEvent& e)
            {
                calls.fetch_add(1);
                if (e.depth > 0)
                {
                    Kiv::Event::Dispatch(NestedEvent{e.depth - 1});
                }
                if (e.depth == c.blockAt)
                {
                    entered = true;
                    while (!release.load())
                    {
                        std::this_thread::yield();
                    }
                    finished = true;
                }
            });
        std::thread dispatcher([&] { Kiv::Event::Dispatch(NestedEvent{c.depth}); });
        while (!entered.load())
        {
            std::this_thread::yield();
        }

        std::atomic<bool> returned{false};
        bool finishedWhenReturned = false;
        const int waitsBefore = waitsBegun.load();
        std::thread unsubscriber(
            [&]
            {
                Kiv::Event::Unsubscribe<NestedEvent>(nesting.get());
                finishedWhenReturned = finished.load();
                returned = true;
            });
        while (waitsBegun.load() == waitsBefore && !returned.load())
        {
            std::this_thread::yield();
        }
        EXPECT_FALSE(returned.load()) << "Unsubscribe returned while the listener was still running";
        EXPECT_EQ(waitsBegun.load(), waitsBefore + 1) << "one wait, for the blocked call";
        release = true;
        unsubscriber.join();
        dispatcher.join();
        EXPECT_TRUE(finishedWhenReturned);
        EXPECT_EQ(calls.load(), c.depth + 1);
        EXPECT_EQ(Kiv::Event::GetListenerList<NestedEvent>().Size(), 0u);
    }
    Kiv::Event::Internal::DispatchFrames::SetWaitObserver(nullptr);
}

struct ChurnEvent
{
};
struct ChainedEvent
{
};

// A subscriber that notices any call made after its subscriptions ended (and, under the sanitizers, any
// call racing with its destruction).
class Watched : public Kiv::SafeListener
{
public:
    explicit Watched(std::atomic<int>& lateCalls) : lateCalls(lateCalls)
    {
        Subscribe<ChurnEvent>(this, &Watched::On);
        Subscribe<ChainedEvent>([this](const ChainedEvent&) { Note(); });
    }
    ~Watched() override
    {
        EndSubscriptions();
        ended = true;
    }
    void On(const ChurnEvent&) { Note(); }

private:
    void Note()
    {
        if (ended.load())
        {
            lateCalls.fetch_add(1);
        }
    }

    std::atomic<int>& lateCalls;
    std::atomic<bool> ended{false};
};

// Two threads dispatch (one event's listener raises a second type, so dispatches nest), short-lived threads
// dispatch and end (their frames are handed on), and a third thread keeps creating and destroying
// subscribers: every dispatch reaches the permanent listeners, and no subscriber is called once its
// destructor has ended its subscriptions.
TEST(EventThreading, NoCallReachesASubscriberAfterItsSubscriptionsEnded)
{
    std::atomic<int> lateCalls{0};
    std::atomic<int> churnSeen{0};
    std::atomic<int> chainedSeen{0};
    auto chain =
        Kiv::Event::Subscribe<ChurnEvent>([&](const ChurnEvent&) { Kiv::Event::Dispatch(ChainedEvent{}); });
    auto countChurn = Kiv::Event::Subscribe<ChurnEvent>([&](const ChurnEvent&) { churnSeen.fetch_add(1); });
    auto countChained =
        Kiv::Event::Subscribe<ChainedEvent>([&](const ChainedEvent&) { chainedSeen.fetch_add(1); });
    std::atomic<bool> done{false};
    std::atomic<int> dispatched{0};

    auto dispatchUntilDone = [&]
    {
        while (!done.load())
        {
            Kiv::Event::Dispatch(ChurnEvent{});
            dispatched.fetch_add(1);
        }
    };
    std::thread first(dispatchUntilDone);
    std::thread second(dispatchUntilDone);
    std::thread shortLived(
        [&]
        {
            while (!done.load())
            {
                std::thread(
                    [&]
                    {
                        for (int i = 0; i < 10; ++i)
                        {
                            Kiv::Event::Dispatch(ChurnEvent{});
                            dispatched.fetch_add(1);
                        }
                    })
                    .join();
            }
        });
    std::thread churn(
        [&]
        {
            for (int i = 0; i < 1500; ++i)
            {
                auto watched = std::make_unique<Watched>(lateCalls);
                if (i % 4 == 0)
                {
                    std::this_thread::yield();
                }
            }
            done = true;
        });
    churn.join();
    first.join();
    second.join();
    shortLived.join();

    EXPECT_EQ(lateCalls.load(), 0);
    EXPECT_EQ(churnSeen.load(), dispatched.load());
    EXPECT_EQ(chainedSeen.load(), dispatched.load());
    EXPECT_EQ(Kiv::Event::GetListenerList<ChurnEvent>().Size(), 2u);
    EXPECT_EQ(Kiv::Event::GetListenerList<ChainedEvent>().Size(), 1u);
    Kiv::Event::Unsubscribe<ChurnEvent>(chain.get());
    Kiv::Event::Unsubscribe<ChurnEvent>(countChurn.get());
    Kiv::Event::Unsubscribe<ChainedEvent>(countChained.get());
}
}  // namespace
