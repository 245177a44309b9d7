// Delay and Timeline nodes keep their time on worker threads and have their graphs resumed on the main
// thread, at the node-script manager's tick; the test's thread plays the main thread. These tests also run
// under ThreadSanitizer.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
using Clock = std::chrono::steady_clock;

// The main loop of these tests: ticks a node-script manager, which runs the resumptions the workers posted.
void Pump(Clock::duration duration)
{
    static Kiv::NodeScriptManager manager;
    const auto end = Clock::now() + duration;
    do
    {
        manager.Tick(0.016f);
        std::this_thread::sleep_for(2ms);
    } while (Clock::now() < end);
}

// Exec node that records its float "Value" input with the time and thread it ran on.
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
            times.push_back(Clock::now());
            threads.push_back(std::this_thread::get_id());
        }
        changed.notify_all();
        ExitOnPin(result, "Output", NodeResultKind::Finished);
    }
    // Runs the main loop until at least count marks exist; false on timeout.
    bool WaitFor(std::size_t count, Clock::duration timeout)
    {
        const auto end = Clock::now() + timeout;
        while (Values().size() < count)
        {
            if (Clock::now() >= end)
            {
                return false;
            }
            Pump(1ms);
        }
        return true;
    }
    std::vector<float> Values()
    {
        std::lock_guard guard(mutex);
        return values;
    }
    std::vector<Clock::time_point> Times()
    {
        std::lock_guard guard(mutex);
        return times;
    }
    std::vector<std::thread::id> Threads()
    {
        std::lock_guard guard(mutex);
        return threads;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<float> values;
    std::vector<Clock::time_point> times;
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

struct LatentFixture : MarkRegistration, ScriptTest::NodeFixture
{
    LatentFixture()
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

TEST(DelayNode, FinishesOnceAfterItsTime)
{
    LatentFixture f;
    auto& delay = f.Delay(1, false);
    const auto start = Clock::now();
    EXPECT_EQ(f.Fire(), "");
    EXPECT_EQ(f.outMark.Values().size(), 1u);  // "Output" at once
    EXPECT_TRUE(f.finishedMark.Values().empty());
    ASSERT_TRUE(f.finishedMark.WaitFor(1, 5s));
    EXPECT_GE(f.finishedMark.Times()[0] - start, 1s);
    EXPECT_EQ(f.finishedMark.Threads()[0], std::this_thread::get_id());
    Pump(1300ms);
    EXPECT_EQ(f.finishedMark.Values().size(), 1u);
    EXPECT_FALSE(delay.IsWorkerRunning());
}

// The worker only posts: until the main thread ticks, the graph does not move on, and however long the
// tick is late, the resumption runs once.
TEST(DelayNode, ResumesOnlyAtTheMainThreadsTick)
{
    LatentFixture f;
    auto& delay = f.Delay(1, false);
    f.Fire();
    std::this_thread::sleep_for(2500ms);
    EXPECT_TRUE(f.finishedMark.Values().empty());
    EXPECT_EQ(LatentResumeQueue::Get().GetPendingCount(), 1u);
    EXPECT_TRUE(delay.IsWorkerRunning());  // waiting for its resumption to run
    ASSERT_TRUE(f.finishedMark.WaitFor(1, 1s));
    Pump(300ms);
    EXPECT_EQ(f.finishedMark.Values().size(), 1u);
    EXPECT_EQ(f.finishedMark.Threads()[0], std::this_thread::get_id());
    EXPECT_FALSE(delay.IsWorkerRunning());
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
    ASSERT_TRUE(f.finishedMark.WaitFor(2, 5s));
    f.Fire("Stop");
    const std::size_t before = f.finishedMark.Values().size();
    ASSERT_TRUE(f.finishedMark.WaitFor(before + 1, 3s));
    Pump(1500ms);
    EXPECT_EQ(f.finishedMark.Values().size(), before + 1);
    EXPECT_FALSE(delay.IsWorkerRunning());
}

TEST(DelayNode, UnregisterHandleReleasesTheResumptionUnlessItsConditionHolds)
{
    struct Case
    {
        bool condition;
        std::size_t finishes;
    };
    std::vector<std::unique_ptr<LatentFixture>> graphs;
    const std::vector<Case> cases = {{false, 0}, {true, 1}};
    for (const Case& c : cases)
    {
        auto& f = *graphs.emplace_back(std::make_unique<LatentFixture>());
        auto& delay = f.Delay(1, false);
        ScriptGraphNode& unregister = f.Make("UnregisterHandle");
        f.Set(unregister, "Condition", c.condition);
        ASSERT_TRUE(f.Link(f.outMark, "Output", unregister, "Input"));
        ASSERT_TRUE(f.Link(delay, "Handle", unregister, "Handle"));
        EXPECT_EQ(f.Fire(), "");
    }
    Pump(1600ms);
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        EXPECT_EQ(graphs[i]->finishedMark.Values().size(), cases[i].finishes) << cases[i].condition;
    }
}

// A level reset clears the handles; a level change destroys the graph while the worker sleeps. Neither
// lets the worker touch a node afterwards.
TEST(DelayNode, ClearedOrDestroyedGraphsAreNeverResumed)
{
    LatentFixture cleared;
    cleared.Delay(1, true);
    cleared.Fire();
    cleared.graph.StopGraph();
    cleared.graph.ClearLatentHandles();

    auto destroyed = std::make_unique<LatentFixture>();
    destroyed->Delay(1, true);
    destroyed->Fire();
    const auto start = Clock::now();
    destroyed.reset();
    EXPECT_LT(Clock::now() - start, 500ms);  // the sleeping worker is released, not waited for
    Pump(1300ms);
    EXPECT_TRUE(cleared.finishedMark.Values().empty());
}

// The engine timer's frame time is the timeline's step: with 1/16 s, a half-second timeline takes eight
// ticks whose times, and so whose curve values, are exact.
class TimelineTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Kiv::Engine::GetInstance();
        const auto base = Clock::now() + 1h;
        Kiv::Engine::GetTimer()->Update(base);
        Kiv::Engine::GetTimer()->Update(base + std::chrono::nanoseconds(62'500'000));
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
        ASSERT_TRUE(f.finishedMark.WaitFor(1, 5s)) << c.entry;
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
        // The whole run took about its length of real time (eight sleeps of one step).
        EXPECT_GE(f.finishedMark.Times()[0] - f.outMark.Times()[0], 400ms);
    }
}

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
    ASSERT_TRUE(f.outMark.WaitFor(3, 5s));
    f.Fire("Stop");
    EXPECT_GE(f.finishedMark.Values().size(), 1u);
    EXPECT_FALSE(timeline.IsPlaying());
    Pump(200ms);
    const std::size_t updates = f.outMark.Values().size();
    Pump(200ms);
    EXPECT_EQ(f.outMark.Values().size(), updates);
    EXPECT_LE(f.finishedMark.Values().size(), 2u);  // a tick already sleeping may finish once more

    // Playing again, then destroyed with its graph: the worker is joined.
    f.Fire();
    ASSERT_TRUE(f.outMark.WaitFor(updates + 2, 5s));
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
