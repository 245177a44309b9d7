#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/event/Event.h"
#include "engine/core/event/SafeListener.h"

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
    std::atomic<int> hits{0};
    std::atomic<int> steady{0};
    auto permanent = Kiv::Event::Subscribe<LoadEvent>([&](const LoadEvent&) { steady.fetch_add(1); });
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
}  // namespace
