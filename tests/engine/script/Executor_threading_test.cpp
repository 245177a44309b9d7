#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DrivenLatentClock.h"
#include "ScriptTestNodes.h"
#include "engine/script/LatentResumeLink.h"
#include "engine/script/LatentResumeQueue.h"
#include "engine/script/ScriptTypeRegistry.h"
#include "engine/script/TestEventNode.h"

namespace
{
using ScriptTest::GraphFixture;
using ScriptTest::LatentNode;
using ScriptTest::StepNode;

// Event -> Latent; Latent "Output" -> "now", Latent "On Finished" -> "later".
class ExecutorThreadingTest : public ::testing::Test, public GraphFixture
{
protected:
    void SetUp() override
    {
        auto& event = Add<TestEventNode>();
        ASSERT_TRUE(editor.RegisterEntryPoint(event, ""));
        latent = &Add<LatentNode>();
        latent->log = &log;
        StepNode& now = Add<StepNode>();
        now.log = &log;
        now.label = "now";
        later = &Add<StepNode>();
        later->log = &log;
        later->label = "later";
        ASSERT_TRUE(Link(event, "Output", *latent, "Input"));
        ASSERT_TRUE(Link(*latent, "Output", now, "Input"));
        ASSERT_TRUE(Link(*latent, "On Finished", *later, "Input"));
    }

    std::size_t Count(const std::string& entry) const
    {
        return static_cast<std::size_t>(std::count(log.entries.begin(), log.entries.end(), entry));
    }

    ScriptTest::Log log;
    LatentNode* latent = nullptr;
    StepNode* later = nullptr;
};

// Two workers race to resume the same activation; the node releases its handle when resumed, so the
// graph continues exactly once, on the thread of the winner.
TEST_F(ExecutorThreadingTest, HandleResumedFromWorkersContinuesExactlyOnce)
{
    for (int round = 0; round < 50; ++round)
    {
        log.entries.clear();
        log.threads.clear();
        ASSERT_TRUE(graph.CallEntryPoint("TestEvent", nullptr));
        const std::uint32_t handle = latent->handle.load();
        ASSERT_NE(handle, 0u);

        std::atomic<bool> go{false};
        std::vector<std::thread> workers;
        std::vector<std::thread::id> ids;
        for (int w = 0; w < 2; ++w)
        {
            workers.emplace_back(
                [&]
                {
                    while (!go.load())
                    {
                        std::this_thread::yield();
                    }
                    graph.ResumeLatent(handle, nullptr);
                });
            ids.push_back(workers.back().get_id());
        }
        go = true;
        for (auto& worker : workers)
        {
            worker.join();
        }
        ASSERT_EQ(Count("resumed"), 1u) << round;
        ASSERT_EQ(Count("later"), 1u) << round;
        ASSERT_EQ(log.entries.back(), "later");
        const std::thread::id laterThread = log.threads.back();
        EXPECT_TRUE(laterThread == ids[0] || laterThread == ids[1]);
        EXPECT_NE(laterThread, std::this_thread::get_id());
    }
}

// The main thread keeps firing the event while a worker resumes: runs never overlap (the log is only
// written under the graph's lock, which ThreadSanitizer checks).
TEST_F(ExecutorThreadingTest, FiringAndResumingFromTwoThreadsSerialise)
{
    latent->releaseOnResume = false;
    ASSERT_TRUE(graph.CallEntryPoint("TestEvent", nullptr));
    std::atomic<bool> done{false};
    std::thread worker(
        [&]
        {
            while (!done.load())
            {
                graph.ResumeLatent(latent->handle.load(), nullptr);
            }
        });
    for (int i = 0; i < 300; ++i)
    {
        graph.CallEntryPoint("TestEvent", nullptr);
        EXPECT_FALSE(graph.IsRunning());  // waits for a worker's run, then reports idle
    }
    done = true;
    worker.join();
    EXPECT_EQ(Count("now"), 301u);
    EXPECT_EQ(Count("resumed"), Count("later"));
}

// The owner stops and clears the graph while a worker still holds a handle: the worker's later resume
// neither crashes nor runs anything.
TEST_F(ExecutorThreadingTest, StoppedWhileAWorkerHoldsAHandle)
{
    ASSERT_TRUE(graph.CallEntryPoint("TestEvent", nullptr));
    const std::uint32_t handle = latent->handle.load();
    std::mutex mutex;
    std::condition_variable wake;
    bool stopped = false;
    std::thread worker(
        [&]
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return stopped; });
            graph.ResumeLatent(handle, nullptr);
        });
    graph.StopGraph();
    {
        std::lock_guard lock(mutex);
        stopped = true;
    }
    wake.notify_one();
    worker.join();
    EXPECT_EQ(Count("resumed"), 0u);
    EXPECT_TRUE(graph.IsStopped());

    graph.ClearLatentHandles();
    std::thread late([&] { graph.ResumeLatent(handle, nullptr); });
    late.join();
    EXPECT_EQ(Count("resumed"), 0u);
}

// Stopping races a worker that keeps resuming: once StopGraph has returned, nothing runs any more.
TEST_F(ExecutorThreadingTest, StopRacingAResumingWorker)
{
    latent->releaseOnResume = false;
    ASSERT_TRUE(graph.CallEntryPoint("TestEvent", nullptr));
    const std::uint32_t handle = latent->handle.load();
    std::atomic<bool> done{false};
    std::atomic<int> attempts{0};
    std::thread worker(
        [&]
        {
            while (!done.load())
            {
                graph.ResumeLatent(handle, nullptr);
                attempts.fetch_add(1);
            }
        });
    while (attempts.load() < 20)
    {
        std::this_thread::yield();
    }
    graph.StopGraph();
    EXPECT_FALSE(graph.IsRunning());
    const std::size_t atStop = [&]
    {
        // Read under the same lock the runs hold: IsRunning waits for a run in progress.
        graph.IsRunning();
        return log.entries.size();
    }();
    const int attemptsAtStop = attempts.load();
    while (attempts.load() < attemptsAtStop + 20)
    {
        std::this_thread::yield();
    }
    done = true;
    worker.join();
    graph.ClearLatentHandles();
    EXPECT_EQ(log.entries.size(), atStop);
    EXPECT_GT(atStop, 1u);
}
}  // namespace

namespace
{
// A latent node whose worker waits and then resumes through a LatentResumeLink; the node detaches the
// link when it is destroyed.
class LinkedLatentNode : public ScriptGraphNode
{
public:
    LinkedLatentNode()
    {
        AddFlags(NodeFlags::Latent);
        AddExecPin("Input", PinDirection::Input);
        AddExecPin("On Finished", PinDirection::Output);
    }
    ~LinkedLatentNode() override
    {
        if (link)
        {
            link->Detach();
        }
    }
    std::string_view GetName() const override { return "Linked Latent"; }
    std::string_view GetCategory() const override { return "Test"; }
    void Execute(NodeResult& result, std::int32_t, bool resumed) override
    {
        if (resumed)
        {
            ++resumptions;
            ExitOnPin(result, "On Finished", NodeResultKind::Finished);
            return;
        }
        if (!link)
        {
            link = LatentResumeLink::Create(*GetGraph());
        }
        result = NodeResult{NodeResultKind::Finished, 0};
    }

    std::shared_ptr<LatentResumeLink> link;
    int resumptions = 0;  // written under the graph's lock
};

struct LinkedGraph
{
    LinkedGraph()
    {
        ScriptTest::RegisterTypes();
        static const bool registered = []
        {
            ScriptTypeRegistry::Get().RegisterNodeType<LinkedLatentNode>("Test_LinkedLatent");
            return true;
        }();
        (void)registered;
        ScriptGraphEditor editor(*graph);
        auto* event = editor.CreateNode<TestEventNode>();
        editor.RegisterEntryPoint(*event, "");
        node = editor.CreateNode<LinkedLatentNode>();
        editor.LinkPins(event->GetPinByName("Output").GetId(), node->GetPinByName("Input").GetId());
        graph->CallEntryPoint("TestEvent", nullptr);
        link = node->link;
        handle = node->GetLatentHandle();
    }

    std::unique_ptr<ScriptGraph> graph = std::make_unique<ScriptGraph>();
    LinkedLatentNode* node = nullptr;
    std::shared_ptr<LatentResumeLink> link;
    std::uint32_t handle = 0;
};

// Runs the posted resumptions, as the main thread's tick does, until done reads true.
void RunPendingUntil(const std::atomic<bool>& done)
{
    while (!done.load())
    {
        LatentResumeQueue::Get().RunPending();
        std::this_thread::yield();
    }
    LatentResumeQueue::Get().RunPending();
}

// The worker's resumption runs on the thread that drains the queue; the worker waits for it.
TEST(LatentResumeLinkThreading, AWorkerResumesThroughTheLinkOnTheDrainingThread)
{
    LinkedGraph fixture;
    ASSERT_NE(fixture.link, nullptr);
    std::atomic<bool> done{false};
    std::atomic<bool> ran{false};
    std::thread worker(
        [link = fixture.link, handle = fixture.handle, &done, &ran]
        {
            if (link->WaitFor(std::chrono::milliseconds(5)))
            {
                ran = link->Resume(handle);
            }
            done = true;
        });
    RunPendingUntil(done);
    worker.join();
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(fixture.node->resumptions, 1);
}

// The graph goes away while the worker waits: the wait ends at once and nothing is resumed. The worker waits
// on a clock that does not move, so only the graph's end can end its wait.
TEST(LatentResumeLinkThreading, DestroyingTheGraphEndsTheWorkersWait)
{
    DrivenLatentClock& clock = DrivenLatentClock::Install();
    const std::size_t waitsBefore = clock.WaitsBegun();
    LinkedGraph fixture;
    std::atomic<bool> resumed{false};
    std::atomic<bool> done{false};
    std::thread worker(
        [link = fixture.link, handle = fixture.handle, &resumed, &done]
        {
            if (link->WaitFor(std::chrono::seconds(30)))
            {
                resumed = link->Resume(handle);
            }
            done = true;
        });
    ASSERT_TRUE(clock.WaitForWaits(waitsBefore + 1));
    DrivenLatentClock::Uninstall();
    fixture.graph->StopGraph();
    fixture.graph->ClearLatentHandles();
    fixture.graph.reset();
    // A wait the graph's end did not end would end only when the clock passes its 30 s.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!done.load() && std::chrono::steady_clock::now() < giveUp)
    {
        std::this_thread::yield();
    }
    EXPECT_TRUE(done.load()) << "the wait outlived the graph";
    clock.Advance(std::chrono::seconds(30));
    worker.join();
    EXPECT_FALSE(resumed.load());
    EXPECT_FALSE(fixture.link->IsAttached());
    EXPECT_FALSE(fixture.link->Resume(fixture.handle));
}

// A worker that keeps resuming while the graph is destroyed, without stopping it first: no access to the
// freed graph, also by resumptions still queued (AddressSanitizer and ThreadSanitizer watch this).
TEST(LatentResumeLinkThreading, DestroyingTheGraphWhileAWorkerResumes)
{
    for (int round = 0; round < 20; ++round)
    {
        LinkedGraph fixture;
        std::atomic<int> attempts{0};
        std::atomic<bool> done{false};
        std::thread worker(
            [link = fixture.link, handle = fixture.handle, &attempts, &done]
            {
                while (link->IsAttached())
                {
                    link->Resume(handle);
                    attempts.fetch_add(1);
                }
                done = true;
            });
        while (attempts.load() < round)
        {
            LatentResumeQueue::Get().RunPending();
            std::this_thread::yield();
        }
        // Destroyed while the worker waits for its next resumption: the wait ends.
        fixture.graph.reset();
        RunPendingUntil(done);
        worker.join();
        EXPECT_FALSE(fixture.link->Resume(fixture.handle));
    }
}
}  // namespace
