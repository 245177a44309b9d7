// Delay and Timeline nodes keep their time on worker threads and have their graphs resumed on the main
// thread, at the node-script manager's tick; the test's thread plays the main thread. The workers wait on a
// clock the test advances, so each case holds on any machine, however loaded. These tests also run under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DrivenLatentClock.h"
#include "NodeTestSupport.h"
#include "engine/core/Engine.h"
#include "engine/script/LatentResumeQueue.h"
#include "engine/script/NodeScriptManager.h"
#include "engine/script/SGNode_DelayNode.h"
#include "engine/script/SGNode_Timeline.h"
#include "engine/script/ScriptGraphCustomEvent.h"
#include "engine/script/TestEventNode.h"

namespace
{
using namespace std::chrono_literals;

// The main loop of these tests: one tick of a node-script manager, which runs the resumptions the workers
// posted.
void Pump()
{
    static Kiv::NodeScriptManager manager;
    manager.Tick(0.016f);
}

// Pumps until the condition holds; false when it does not after a few minutes (a hang, not a window).
bool PumpUntil(const std::function<bool()>& done)
{
    const auto giveUp = std::chrono::steady_clock::now() + 3min;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > giveUp)
        {
            return false;
        }
        Pump();
        std::this_thread::yield();
    }
    return true;
}

// Exec node that records its float "Value" input with the thread it ran on.
class MarkNode : public ScriptGraphNode
{
public:
    MarkNode()
    {
        AddExecPin("Input", PinDirection::Input);
        AddExecPin("Output", PinDirection::Output);
        AddDataPin<float>("Value", PinDirection::Input);
    }
    std::string_view GetName() const override { return "Mark"; }
    std::string_view GetCategory() const override { return "Test"; }
    void Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/) override
    {
        float value = -1.0f;
        ReadPin("Value", value);
        {
            std::lock_guard guard(mutex);
            values.push_back(value);
            threads.push_back(std::this_thread::get_id());
        }
        ExitOnPin(result, "Output", NodeResultKind::Finished);
    }
    // Runs the main loop until at least count marks exist.
    bool WaitFor(std::size_t count)
    {
        return PumpUntil([&] { return Values().size() >= count; });
    }
    std::vector<float> Values()
    {
        std::lock_guard guard(mutex);
        return values;
    }
    std::vector<std::thread::id> Threads()
    {
        std::lock_guard guard(mutex);
        return threads;
    }

private:
    std::mutex mutex;
    std::vector<float> values;
    std::vector<std::thread::id> threads;
};

// Registers the mark node before a fixture's members create one.
struct MarkRegistration
{
    MarkRegistration()
    {
        ScriptTest::RegisterTypes();
        static std::once_flag once;
        std::call_once(once, [] { ScriptTypeRegistry::Get().RegisterNodeType<MarkNode>("Test_Mark"); });
    }
};

// The driven clock, installed before a fixture's graph exists and taken away after it is gone.
struct ClockInstallation
{
    ClockInstallation() : clock(DrivenLatentClock::Install()) {}
    ~ClockInstallation() { DrivenLatentClock::Uninstall(); }
    DrivenLatentClock& clock;
};

struct LatentFixture : ClockInstallation, MarkRegistration, ScriptTest::NodeFixture
{
    LatentFixture() : waitsSeen(clock.WaitsBegun())
    {
        event = &Add<TestEventNode>();
        EXPECT_TRUE(editor.RegisterEntryPoint(*event, ""));
    }
    ~LatentFixture()
    {
        graph.StopGraph();
        graph.ClearLatentHandles();
    }
    std::string Fire(std::string_view name = "TestEvent")
    {
        ::testing::internal::CaptureStdout();
        graph.CallEntryPoint(name, nullptr);
        return ::testing::internal::GetCapturedStdout();
    }
    // Once the worker has begun a wait since the last step (running what it posted meanwhile, as the main
    // thread's tick does), the clock moves on by `by`: a wait it ends has a known end.
    ::testing::AssertionResult Step(LatentClock::Duration by)
    {
        if (!clock.WaitForWaits(waitsSeen + 1, Pump))
        {
            return ::testing::AssertionFailure() << "no wait began after " << waitsSeen << " waits";
        }
        waitsSeen = clock.WaitsBegun();
        clock.Advance(by);
        return ::testing::AssertionSuccess();
    }
    // TestEvent -> Delay -> "Output" to outMark; "On Finished" to finishedMark.
    SGNode_DelayNode& Delay(std::int32_t seconds, bool repeat)
    {
        auto& delay = Add<SGNode_DelayNode>();
        Set(delay, "Delay", seconds);
        Set(delay, "Repeat", repeat);
        EXPECT_TRUE(Link(*event, "Output", delay, "Input"));
        EXPECT_TRUE(Link(delay, "Output", outMark, "Input"));
        EXPECT_TRUE(Link(delay, "On Finished", finishedMark, "Input"));
        return delay;
    }

    std::size_t waitsSeen;
    TestEventNode* event = nullptr;
    MarkNode& outMark = Add<MarkNode>();
    MarkNode& finishedMark = Add<MarkNode>();
};

TEST(DelayNode, NonPositiveDelaysFailWithoutAWorker)
{
    for (std::int32_t seconds : {0, -3})
    {
        LatentFixture f;
        auto& delay = f.Delay(seconds, false);
        EXPECT_EQ(f.Fire(), "ERROR: Delay must be > 0\n");
        EXPECT_FALSE(delay.IsWorkerRunning());
        EXPECT_TRUE(f.outMark.Values().empty());
    }
}

// The delay's worker waits its seconds on the clock: a moment short of them nothing has been posted, at
// them the graph goes on through "On Finished", once, on the main thread.
TEST(DelayNode, FinishesOnceAfterItsTime)
{
    LatentFixture f;
    auto& delay = f.Delay(1, false);
    EXPECT_EQ(f.Fire(), "");
    EXPECT_EQ(f.outMark.Values().size(), 1u);  // "Output" at once
    ASSERT_TRUE(f.Step(999ms));
    EXPECT_EQ(f.clock.WaitLengths().back(), 1s);
    Pump();
    EXPECT_EQ(LatentResumeQueue::Get().GetPendingCount(), 0u);
    EXPECT_TRUE(f.finishedMark.Values().empty());
    f.clock.Advance(1ms);
    ASSERT_TRUE(f.finishedMark.WaitFor(1));
    EXPECT_EQ(f.finishedMark.Threads()[0], std::this_thread::get_id());
    ASSERT_TRUE(PumpUntil([&] { return !delay.IsWorkerRunning(); }));
    EXPECT_EQ(f.finishedMark.Values().size(), 1u);
    EXPECT_EQ(f.clock.WaitsBegun(), f.waitsSeen) << "one wait, not repeated";
}

// The worker only posts: until the main thread ticks, the graph does not move on, and however long the
// tick is late, the resumption runs once.
TEST(DelayNode, ResumesOnlyAtTheMainThreadsTick)
{
    LatentFixture f;
    auto& delay = f.Delay(1, false);
    f.Fire();
    ASSERT_TRUE(f.Step(1s));
    const auto giveUp = std::chrono::steady_clock::now() + 3min;
    while (LatentResumeQueue::Get().GetPendingCount() == 0 && std::chrono::steady_clock::now() < giveUp)
    {
        std::this_thread::yield();
    }
    ASSERT_EQ(LatentResumeQueue::Get().GetPendingCount(), 1u);
    f.clock.Advance(10s);  // the tick comes late
    EXPECT_TRUE(f.finishedMark.Values().empty());
    EXPECT_EQ(LatentResumeQueue::Get().GetPendingCount(), 1u);
    EXPECT_TRUE(delay.IsWorkerRunning());  // waiting for its resumption to run
    Pump();
    EXPECT_EQ(f.finishedMark.Values().size(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return !delay.IsWorkerRunning(); }));
    EXPECT_EQ(f.finishedMark.Values().size(), 1u);
    EXPECT_EQ(f.finishedMark.Threads()[0], std::this_thread::get_id());
}

// "Repeat" is fed by a variable that a custom event clears; the resumption that reads false still
// finishes once, and no further one follows.
TEST(DelayNode, RepeatsWhileRepeatReadsTrue)
{
    LatentFixture f;
    ASSERT_TRUE(f.editor.AddVariable("Again", typeid(bool)));
    ScriptGraphVariable& again = *f.graph.FindVariable("Again");
    *again.GetDefaultValue().As<bool>() = true;
    again.ResetToDefault();
    auto& delay = f.Delay(1, false);
    ScriptGraphNode& get = f.Make("INTERNAL_GenericGetVariable");
    ASSERT_TRUE(f.editor.SetNodeVariable(get.GetId(), "Again"));
    ASSERT_TRUE(f.Link(get, "Get Again", delay, "Repeat"));
    auto& stop = f.Add<ScriptGraphCustomEvent>();
    ASSERT_TRUE(f.editor.RegisterEntryPoint(stop, "Stop"));
    ScriptGraphNode& set = f.Make("INTERNAL_GenericSetVariable");
    ASSERT_TRUE(f.editor.SetNodeVariable(set.GetId(), "Again"));
    ASSERT_TRUE(f.Link(stop, "Output", set, "Input"));  // "Set Again" keeps its default: false

    f.Fire();
    for (std::size_t round = 1; round <= 2; ++round)
    {
        ASSERT_TRUE(f.Step(1s));
        ASSERT_TRUE(f.finishedMark.WaitFor(round));
    }
    // The worker waits its third second; "Repeat" reads false when that one has run.
    ASSERT_TRUE(f.clock.WaitForWaits(f.waitsSeen + 1, Pump));
    f.Fire("Stop");
    ASSERT_TRUE(f.Step(1s));
    ASSERT_TRUE(f.finishedMark.WaitFor(3));
    ASSERT_TRUE(PumpUntil([&] { return !delay.IsWorkerRunning(); }));
    EXPECT_EQ(f.finishedMark.Values().size(), 3u);
    EXPECT_EQ(f.clock.WaitsBegun(), f.waitsSeen) << "no fourth wait";
}

TEST(DelayNode, UnregisterHandleReleasesTheResumptionUnlessItsConditionHolds)
{
    struct Case
    {
        bool condition;
        std::size_t finishes;
    };
    const std::vector<Case> cases = {{false, 0}, {true, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.condition);
        LatentFixture f;
        auto& delay = f.Delay(1, false);
        ScriptGraphNode& unregister = f.Make("UnregisterHandle");
        f.Set(unregister, "Condition", c.condition);
        ASSERT_TRUE(f.Link(f.outMark, "Output", unregister, "Input"));
        ASSERT_TRUE(f.Link(delay, "Handle", unregister, "Handle"));
        EXPECT_EQ(f.Fire(), "");
        ASSERT_TRUE(f.Step(1s));
        ASSERT_TRUE(PumpUntil([&] { return !delay.IsWorkerRunning(); }));
        Pump();
        EXPECT_EQ(f.finishedMark.Values().size(), c.finishes);
    }
}

// A level reset clears the handles; a level change destroys the graph while the worker waits. Neither
// lets the worker touch a node afterwards, and the destruction does not wait for the worker's time: on a
// clock that does not move, only the graph's end can end its wait.
TEST(DelayNode, ClearedOrDestroyedGraphsAreNeverResumed)
{
    LatentFixture cleared;
    auto& clearedDelay = cleared.Delay(1, true);
    cleared.Fire();
    ASSERT_TRUE(cleared.clock.WaitForWaits(cleared.waitsSeen + 1));
    cleared.graph.StopGraph();
    cleared.graph.ClearLatentHandles();

    auto destroyed = std::make_unique<LatentFixture>();
    destroyed->Delay(1, true);
    destroyed->Fire();
    ASSERT_TRUE(destroyed->clock.WaitForWaits(destroyed->waitsSeen + 1));
    destroyed.reset();

    cleared.clock.Advance(5s);
    ASSERT_TRUE(PumpUntil([&] { return !clearedDelay.IsWorkerRunning(); }));
    Pump();
    EXPECT_TRUE(cleared.finishedMark.Values().empty());
}

// The engine timer's frame time is the timeline's step: with 1/16 s, a half-second timeline takes eight
// steps whose times, and so whose curve values, are exact.
class TimelineTest : public ::testing::Test
{
protected:
    static constexpr LatentClock::Duration StepLength = 62'500'000ns;

    static void SetUpTestSuite()
    {
        Kiv::Engine::GetInstance();
        const auto base = std::chrono::steady_clock::now() + 1h;
        Kiv::Engine::GetTimer()->Update(base);
        Kiv::Engine::GetTimer()->Update(base + StepLength);
        ASSERT_EQ(Kiv::Engine::GetTimer()->GetDeltaTime(), 0.0625f);
    }
};

TEST_F(TimelineTest, TicksGiveTheCurveValuesAtTheirTimes)
{
    struct Case
    {
        const char* entry;
        std::vector<std::pair<float, float>> keys;  // empty: the default (0, 0), (1, 1)
        std::vector<float> updates;                 // "Alpha" at each "Update", the entry's own first
        float finished;
    };
    const std::vector<Case> cases = {
        {"Play from Start", {}, {0, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f}, 1.0f},
        {"Reverse from End", {}, {0, 0.875f, 0.75f, 0.625f, 0.5f, 0.375f, 0.25f, 0.125f}, 0.0f},
        {"Play",
         {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}},
         {0, 0.25f, 0.5f, 0.75f, 1.0f, 0.75f, 0.5f, 0.25f},
         0.0f},
    };
    for (const Case& c : cases)
    {
        LatentFixture f;
        auto& timeline = f.Add<SGNode_Timeline>();
        timeline.SetLength(0.5f);
        if (!c.keys.empty())
        {
            timeline.GetCurve().Clear();
            for (const auto& [time, value] : c.keys)
            {
                timeline.GetCurve().AddKey(time, value);
            }
        }
        ASSERT_TRUE(f.Link(*f.event, "Output", timeline, c.entry));
        ASSERT_TRUE(f.Link(timeline, "Update", f.outMark, "Input"));
        ASSERT_TRUE(f.Link(timeline, "Alpha", f.outMark, "Value"));
        ASSERT_TRUE(f.Link(timeline, "Finished", f.finishedMark, "Input"));
        ASSERT_TRUE(f.Link(timeline, "Alpha", f.finishedMark, "Value"));
        EXPECT_EQ(f.Fire(), "");
        // Eight steps of the worker, each one wait of one step on the clock; each step's resumption runs
        // before the worker waits again, so the updates come one a step.
        for (std::size_t step = 1; step <= 8; ++step)
        {
            ASSERT_TRUE(f.Step(StepLength)) << c.entry << " step " << step;
            EXPECT_EQ(f.clock.WaitLengths().back(), StepLength) << c.entry << " step " << step;
            EXPECT_EQ(f.outMark.Values().size(), step) << c.entry << " step " << step;
        }
        ASSERT_TRUE(f.finishedMark.WaitFor(1)) << c.entry;
        const std::vector<float> updates = f.outMark.Values();
        ASSERT_EQ(updates.size(), c.updates.size()) << c.entry;
        for (std::size_t i = 0; i < updates.size(); ++i)
        {
            EXPECT_NEAR(updates[i], c.updates[i], 1e-5f) << c.entry << " update " << i;
        }
        EXPECT_NEAR(f.finishedMark.Values()[0], c.finished, 1e-5f) << c.entry;
        for (const std::thread::id thread : f.outMark.Threads())
        {
            EXPECT_EQ(thread, std::this_thread::get_id()) << c.entry;
        }
        EXPECT_FALSE(timeline.IsPlaying());
    }
}

// Stop finishes at once; the step the worker was already waiting for still comes back and finishes once
// more, and no update follows. Played again, then destroyed with its graph: the worker is joined.
TEST_F(TimelineTest, StopFinishesAtOnceAndDestructionJoinsThePlayingWorker)
{
    LatentFixture f;
    auto& stop = f.Add<ScriptGraphCustomEvent>();
    ASSERT_TRUE(f.editor.RegisterEntryPoint(stop, "Stop"));
    auto& timeline = f.Add<SGNode_Timeline>();
    timeline.SetLength(100.0f);
    ASSERT_TRUE(f.Link(*f.event, "Output", timeline, "Play"));
    ASSERT_TRUE(f.Link(stop, "Output", timeline, "Stop"));
    ASSERT_TRUE(f.Link(timeline, "Update", f.outMark, "Input"));
    ASSERT_TRUE(f.Link(timeline, "Finished", f.finishedMark, "Input"));
    f.Fire();
    for (int step = 0; step < 2; ++step)
    {
        ASSERT_TRUE(f.Step(StepLength));
    }
    ASSERT_TRUE(f.outMark.WaitFor(3));
    ASSERT_TRUE(f.clock.WaitForWaits(f.waitsSeen + 1, Pump));  // the third step's wait
    f.Fire("Stop");
    EXPECT_EQ(f.finishedMark.Values().size(), 1u);
    EXPECT_FALSE(timeline.IsPlaying());
    const std::size_t updates = f.outMark.Values().size();
    ASSERT_TRUE(f.Step(StepLength));
    ASSERT_TRUE(f.finishedMark.WaitFor(2));
    // Stopped, the worker only looks every 16 ms whether it plays again.
    for (int look = 0; look < 3; ++look)
    {
        ASSERT_TRUE(f.Step(16ms));
        EXPECT_EQ(f.clock.WaitLengths().back(), 16ms);
    }
    // The next look has begun while it is still stopped.
    ASSERT_TRUE(f.clock.WaitForWaits(f.waitsSeen + 1, Pump));
    EXPECT_EQ(f.outMark.Values().size(), updates);
    EXPECT_EQ(f.finishedMark.Values().size(), 2u);

    f.Fire();
    EXPECT_EQ(f.outMark.Values().size(), updates + 1);
    ASSERT_TRUE(f.Step(16ms));  // the look that finds it playing
    ASSERT_TRUE(f.Step(StepLength));
    ASSERT_TRUE(f.outMark.WaitFor(updates + 2));
    EXPECT_TRUE(timeline.HasWorker());
}

TEST(TimelineCustomData, RoundTripsAndRefusesBadRecords)
{
    ScriptTest::RegisterTypes();
    SGNode_Timeline source;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(source.SaveCustomData(bytes));
    const std::vector<std::uint8_t> fresh = {1, 0, 0,   0,  0, 80, 195, 71,  2, 0, 0, 0, 0,   0,
                                             0, 0, 0,   0,  0, 0,  160, 134, 1, 0, 0, 0, 128, 63,
                                             0, 0, 128, 63, 0, 0,  0,   0,   0, 1, 0, 0, 0};
    EXPECT_EQ(bytes, fresh);

    SGNode_Timeline copy;
    copy.SetLength(7.0f);
    ASSERT_TRUE(copy.LoadCustomData(bytes));
    EXPECT_EQ(copy.GetLength(), 1.0f);
    ASSERT_EQ(copy.GetCurve().keys.size(), 2u);
    EXPECT_EQ(copy.GetCurve().keys[1].position, 100000u);
    EXPECT_EQ(copy.GetDirection(), 1);
    EXPECT_FALSE(copy.IsPlaying());

    // No keys but a length: the default keys.
    std::vector<std::uint8_t> noKeys = {1, 0, 0, 0, 0, 80, 195, 71, 0, 0, 0, 0, 0, 0, 0, 64};
    ASSERT_TRUE(copy.LoadCustomData(noKeys));
    EXPECT_EQ(copy.GetLength(), 2.0f);
    EXPECT_EQ(copy.GetCurve().keys.size(), 2u);

    // Version 2, a short record, keys that do not fit: refused, with the keys gone.
    for (std::vector<std::uint8_t> bad :
         {std::vector<std::uint8_t>{2, 0, 0, 0, 0, 80, 195, 71, 0, 0, 0, 0},
          std::vector<std::uint8_t>{1, 0, 0},
          std::vector<std::uint8_t>{1, 0, 0, 0, 0, 80, 195, 71, 5, 0, 0, 0, 1}})
    {
        EXPECT_FALSE(copy.LoadCustomData(bad));
        EXPECT_TRUE(copy.GetCurve().keys.empty());
        EXPECT_EQ(copy.GetCurve().Evaluate(0.5f), 0.0f);
    }
}
}  // namespace
