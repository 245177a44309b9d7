#pragma once
// Subscriptions a test makes to the process-wide event lists, ended when the test ends.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/event/Event.h"

namespace KivTest
{
// The listener lists outlive every test: a listener left there that captures a finished test's locals is
// called through dangling references by the next test that raises its event, or by the same test run again
// (--gtest_repeat). Each subscription kept here ends when this object goes, whether the test passed or
// stopped at a failed assertion; ending one the test has already ended does nothing. Each kept listener
// stays alive until then, so no listener made later can take its address and be ended in its place.
class EventSubscriptions
{
public:
    EventSubscriptions() = default;
    EventSubscriptions(const EventSubscriptions&) = delete;
    EventSubscriptions& operator=(const EventSubscriptions&) = delete;
    ~EventSubscriptions()
    {
        for (const std::function<void()>& end : ends)
        {
            end();
        }
    }

    template <typename T>
    std::shared_ptr<Kiv::EventListener<T>> Keep(std::shared_ptr<Kiv::EventListener<T>> listener)
    {
        ends.push_back([listener] { Kiv::Event::Unsubscribe<T>(listener.get()); });
        return listener;
    }

    template <typename T, typename Callable>
    std::shared_ptr<Kiv::EventListener<T>> Subscribe(Callable&& callable)
    {
        return Keep<T>(Kiv::Event::Subscribe<T>(std::forward<Callable>(callable)));
    }

private:
    std::vector<std::function<void()>> ends;
};
}  // namespace KivTest
