/*
 * Builds small script graphs node by node, fires their entry points and checks what ran and what
 * was printed. Step nodes append their label to a shared log when they execute, so the log's order
 * is the order of execution, while errors show up only as text on standard output. Fire joins the
 * two: it runs the graph under capture and hands back the text and, on request, the call's result.
 * GoogleTest makes a new fixture for each test, so graph, log and latent handle numbers start
 * afresh; within a test the log keeps growing unless it is cleared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptTestNodes.h"
#include "engine/script/ScriptGraphCustomEvent.h"
#include "engine/script/ScriptTypeRegistry.h"
#include "engine/script/TestEventNode.h"

namespace
{
using ScriptTest::GraphFixture;
using ScriptTest::StepNode;
using Entries = std::vector<std::string>;

class ExecutorTest : public ::testing::Test, public GraphFixture
{
protected:
    // Nodes get the log's address, so they must not write to it once the fixture's own members are
    // gone.
    StepNode& Step(const std::string& label, StepNode::Mode mode = StepNode::Mode::Exit)
    {
        StepNode& node = Add<StepNode>();
        node.log = &log;
        node.label = label;
        node.mode = mode;
        return node;
    }
    // Without a name this adds a TestEventNode, registered with an empty name and fired as
    // "TestEvent". With a name it adds a custom event that is fired by that name.
    ScriptGraphEventNode& Event(const std::string& name = "")
    {
        if (name.empty())
        {
            auto& event = Add<TestEventNode>();
            // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value
            // and cannot be used in a function that returns one.
            EXPECT_TRUE(editor.RegisterEntryPoint(event, ""));
            return event;
        }
        auto& event = Add<ScriptGraphCustomEvent>();
        EXPECT_TRUE(editor.RegisterEntryPoint(event, name));
        return event;
    }
    // Fires an entry point and returns what the graph wrote to standard output.
    std::string Fire(std::string_view name, const ScriptArgs* args = nullptr, bool* result = nullptr)
    {
        ::testing::internal::CaptureStdout();
        // GoogleTest allows one stdout capture at a time, so each capture has to be ended by
        // GetCapturedStdout before Fire is called again.
        const bool ok = graph.CallEntryPoint(name, args);
        if (result != nullptr)
        {
            *result = ok;
        }
        return ::testing::internal::GetCapturedStdout();
    }

    // Declared in the derived fixture, so it is destroyed before the GraphFixture base and the
    // graph in it.
    ScriptTest::Log log;
};

TEST_F(ExecutorTest, DepthFirstWithNodesReenteredAfterTheirBranch)
{
    auto& event = Event();
    StepNode& a = Step("A");
    StepNode& loop = Step("L", StepNode::Mode::LoopThenExit);
    // Two loops send L out of Output twice. It is entered again only after B and D have both run,
    // logs "L+" each time, and on the second "L+" leaves through Done to C.
    loop.loops = 2;
    StepNode& body = Step("B");
    StepNode& deeper = Step("D");
    StepNode& after = Step("C");
    ASSERT_TRUE(Link(event, "Output", a, "Input"));
    ASSERT_TRUE(Link(a, "Output", loop, "Input"));
    ASSERT_TRUE(Link(loop, "Output", body, "Input"));
    ASSERT_TRUE(Link(body, "Output", deeper, "Input"));
    ASSERT_TRUE(Link(loop, "Done", after, "Input"));

    bool ok = false;
    EXPECT_EQ(Fire("TestEvent", nullptr, &ok), "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(log.entries, (Entries{"A", "L", "B", "D", "L+", "B", "D", "L+", "C"}));
    EXPECT_FALSE(graph.IsRunning());
}

TEST_F(ExecutorTest, EventsFiredDuringARunWaitForTheStackToEmpty)
{
    auto& first = Event("First");
    auto& second = Event("Second");
    StepNode& fire = Step("X", StepNode::Mode::FireEvent);
    // X fires Second while First is still running. The event is queued, not nested, so Y, which
    // follows X, comes before Z.
    fire.eventName = "Second";
    StepNode& y = Step("Y");
    StepNode& z = Step("Z");
    ASSERT_TRUE(Link(first, "Output", fire, "Input"));
    ASSERT_TRUE(Link(fire, "Output", y, "Input"));
    ASSERT_TRUE(Link(second, "Output", z, "Input"));
    Fire("First");
    EXPECT_EQ(log.entries, (Entries{"X", "Y", "Z"}));
}

TEST_F(ExecutorTest, AFailingNodeStopsTheRunWithItsMessage)
{
    auto& event = Event();
    StepNode& a = Step("A");
    StepNode& failing = Step("F", StepNode::Mode::Fail);
    failing.message = "boom happened";
    StepNode& never = Step("G");
    ASSERT_TRUE(Link(event, "Output", a, "Input"));
    ASSERT_TRUE(Link(a, "Output", failing, "Input"));
    ASSERT_TRUE(Link(failing, "Output", never, "Input"));

    bool ok = false;
    EXPECT_EQ(Fire("TestEvent", nullptr, &ok), "ERROR: boom happened\n");
    // The call still returns true: the result does not report a node's failure, which is told by
    // the printed text alone.
    EXPECT_TRUE(ok);
    EXPECT_EQ(log.entries, (Entries{"A", "F"}));
    // The graph stays usable.
    failing.mode = StepNode::Mode::Exit;
    EXPECT_EQ(Fire("TestEvent"), "");
    // The log was not cleared, so the first run's A and F stand before the second run's A, F and
    // G.
    EXPECT_EQ(log.entries, (Entries{"A", "F", "A", "F", "G"}));
}

// The executor's own checks of what a node returned.
TEST_F(ExecutorTest, InvalidResultsEndTheRun)
{
    // One returned result and the output it must give. The target is an index into the targets
    // array below, because real ids exist only once the case's graph has been built.
    struct Case
    {
        StepNode::Mode mode;
        int target;  // 0: raw 0, 1: a data pin, 2: no such pin, 3: an ordinary node, 4: an event node
        std::string output;
    };
    // Raw id 0 with Finished is a valid end without a next pin and prints nothing, whereas a data
    // pin's id is an error. Call takes a node id instead of a pin id and accepts events only.
    const Case cases[] = {
        {StepNode::Mode::FinishOnId, 1,
         "ERROR: Node did not return a valid Exec pin when signalling Finished!\n"},
        {StepNode::Mode::FinishOnId, 0, ""},
        {StepNode::Mode::ProgressOnId, 2,
         "ERROR: Node did not return an Exec pin when signalling In Progress or did so on a non-existent "
         "pin!\n"},
        {StepNode::Mode::ProgressOnId, 1,
         "ERROR: Node did not return an Exec pin when signalling In Progress or did so on a non-existent "
         "pin!\n"},
        {StepNode::Mode::Call, 3,
         "ERROR: Could not find the node you wish to Call or the node is not an Event!\n"},
        {StepNode::Mode::Call, 2,
         "ERROR: Could not find the node you wish to Call or the node is not an Event!\n"},
        {StepNode::Mode::Call, 4, ""},
    };
    for (const Case& c : cases)
    {
        // Each case builds its graph anew, so node references and ids from the case before must
        // not be used after this.
        editor.ClearGraph();
        log.entries.clear();
        auto& event = Event();
        auto& called = Event("Called");
        StepNode& node = Step("N", c.mode);
        StepNode& after = Step("after");
        StepNode& inCalled = Step("called");
        ASSERT_TRUE(Link(event, "Output", node, "Input"));
        ASSERT_TRUE(Link(node, "Output", after, "Input"));
        ASSERT_TRUE(Link(called, "Output", inCalled, "Input"));
        // 999999 stands for an id that no pin or node in this small graph has. The order must
        // match the numbering in Case::target.
        const std::int32_t targets[] = {0, Pin(node, "Data"), 999999, after.GetId(), called.GetId()};
        node.rawId = targets[c.target];
        EXPECT_EQ(Fire("TestEvent"), c.output) << static_cast<int>(c.mode) << " " << c.target;
        // "after" is expected in no case, although it is linked to N's Output: even a successful
        // Call goes to the event and does not carry on along that link.
        const Entries expected = c.target == 4 ? Entries{"N", "called"} : Entries{"N"};
        EXPECT_EQ(log.entries, expected) << static_cast<int>(c.mode) << " " << c.target;
        EXPECT_FALSE(graph.IsRunning());
    }
}

TEST_F(ExecutorTest, ANodeThatThrowsFailsAndTheGraphStaysUsable)
{
    auto& event = Event();
    StepNode& node = Step("N");
    // Looking up a pin name the node does not have throws. The executor turns the exception into a
    // failed run and prints its text after "ERROR: ".
    node.exitPin = "No Such Pin";
    ASSERT_TRUE(Link(event, "Output", node, "Input"));
    EXPECT_EQ(Fire("TestEvent"), "ERROR: invalid unordered_map<K, T> key\n");
    EXPECT_FALSE(graph.IsRunning());
    node.exitPin = "Output";
    EXPECT_EQ(Fire("TestEvent"), "");
    // N is logged in the failed run too, since it writes its label before it looks up the exit
    // pin.
    EXPECT_EQ(log.entries, (Entries{"N", "N"}));
}

TEST_F(ExecutorTest, UnknownEntryPoint)
{
    Event();
    // Starts as true so that the false checked below can only have come from the call.
    bool ok = true;
    EXPECT_EQ(Fire("Nope", nullptr, &ok), "The entry point Nope was not found in the graph!\n");
    EXPECT_FALSE(ok);
}

TEST_F(ExecutorTest, ArgumentsAreMergedAndCopiedToSameNamedOutputs)
{
    auto& tick = Add<ScriptTest::TickLikeEvent>();
    ASSERT_TRUE(editor.RegisterEntryPoint(tick, ""));
    ScriptArgs args;
    // An integer for a float pin: the pin keeps 0.0 and a message is printed, yet the event's
    // argument map still takes the 3. Merging the arguments and copying them to pins are separate
    // steps.
    SetScriptArg<std::int32_t>(args, "Delta Time", 3);
    EXPECT_EQ(Fire("TickEvent", &args),
              "Pin Delta Time was found on the event Ticks but the pin types do not match! Argument type is "
              "Integer "
              "while Pin type is Float.\n");
    EXPECT_EQ(*tick.GetPinByName("Delta Time").GetValue().As<float>(), 0.0f);
    EXPECT_EQ(*tick.GetArgs().at("Delta Time").As<std::int32_t>(), 3);

    ScriptArgs floats;
    SetScriptArg<float>(floats, "Delta Time", 0.016f);
    // An argument that matches no pin is no error; it is simply kept in the event's map.
    SetScriptArg<std::string>(floats, "Extra", "kept");
    EXPECT_EQ(Fire("TickEvent", &floats), "");
    EXPECT_EQ(*tick.GetPinByName("Delta Time").GetValue().As<float>(), 0.016f);
    EXPECT_EQ(*tick.GetArgs().at("Delta Time").As<float>(), 0.016f);  // the latest call's type wins

    // A call without arguments keeps what earlier calls brought.
    EXPECT_EQ(Fire("TickEvent"), "");
    EXPECT_EQ(*tick.GetArgs().at("Extra").As<std::string>(), "kept");
    // Setting a name that is already present replaces its value, here 0.016 with 0.5.
    SetScriptArg<float>(floats, "Delta Time", 0.5f);
    EXPECT_EQ(*floats.at("Delta Time").As<float>(), 0.5f);
}

TEST_F(ExecutorTest, PureSourcesRunOnEveryReadAndTheirFailureIsTheReadersFailure)
{
    auto& event = Event();
    auto& add = Add<ScriptTest::PureAddNode>();
    auto& sink = Add<ScriptTest::FloatSinkNode>();
    *add.GetPinByName("A").GetValue().As<float>() = 2.0f;
    ASSERT_TRUE(Link(event, "Output", sink, "Input"));
    ASSERT_TRUE(Link(add, "Result", sink, "Value"));
    EXPECT_EQ(Fire("TestEvent"), "");
    // B has not been set and counts as 0, so the sum is 2 + 0.
    EXPECT_EQ(sink.read, 2.0f);
    *add.GetPinByName("B").GetValue().As<float>() = 1.0f;
    EXPECT_EQ(Fire("TestEvent"), "");
    // The new B is seen without any reset because the source runs again for the read: 2 + 1 = 3.
    EXPECT_EQ(sink.read, 3.0f);
    // The printed message is the sink's own, not one from the source: a failed source reaches the
    // reader as a failed read.
    add.failNext = true;
    EXPECT_EQ(Fire("TestEvent"), "ERROR: sink could not read\n");
    // One execution for each of the three runs, the failing one included.
    EXPECT_EQ(add.executions, 3);
}

TEST_F(ExecutorTest, LatentHandlesAreNumberedPerGraphAndInvalidatedByReentry)
{
    auto& event = Event();
    auto& latent = Add<ScriptTest::LatentNode>();
    latent.log = &log;
    // Keeps the handle valid after a resumption, so the test can release it itself below.
    latent.releaseOnResume = false;
    StepNode& finished = Step("finished");
    ASSERT_TRUE(Link(event, "Output", latent, "Input"));
    ASSERT_TRUE(Link(latent, "On Finished", finished, "Input"));

    Fire("TestEvent");
    EXPECT_EQ(latent.GetLatentHandle(), 1u);
    Fire("TestEvent");
    // Entering the same node again gives it a new handle and makes handle 1 void, even though 1
    // was never resumed.
    EXPECT_EQ(latent.GetLatentHandle(), 2u);
    graph.ResumeLatent(1, nullptr);  // replaced by the new entry
    // Neither 0 nor 77 was handed out; unknown handles are ignored without an error.
    graph.ResumeLatent(0, nullptr);
    graph.ResumeLatent(77, nullptr);
    EXPECT_EQ(log.entries, Entries{});
    graph.ResumeLatent(2, nullptr);
    EXPECT_EQ(log.entries, (Entries{"resumed", "finished"}));

    EXPECT_TRUE(graph.ReleaseLatentHandle(2));
    // Only the first release finds the handle. The second returns false, and resuming it
    // afterwards logs nothing.
    EXPECT_FALSE(graph.ReleaseLatentHandle(2));
    graph.ResumeLatent(2, nullptr);
    EXPECT_EQ(log.entries.size(), 2u);

    Fire("TestEvent");
    EXPECT_EQ(latent.GetLatentHandle(), 3u);
    graph.ClearLatentHandles();
    graph.ResumeLatent(3, nullptr);
    EXPECT_EQ(log.entries.size(), 2u);
    Fire("TestEvent");
    EXPECT_EQ(latent.GetLatentHandle(), 4u);  // numbering carries on after a clear
}

TEST_F(ExecutorTest, StoppedGraphsNeverRunAgain)
{
    auto& event = Event();
    StepNode& a = Step("A");
    auto& latent = Add<ScriptTest::LatentNode>();
    latent.log = &log;
    ASSERT_TRUE(Link(event, "Output", latent, "Input"));
    ASSERT_TRUE(Link(latent, "Output", a, "Input"));
    Fire("TestEvent");
    // A hangs on the latent node's Output, which is followed at once on activation, so it is
    // logged while the handle is still waiting to be resumed.
    ASSERT_EQ(log.entries, Entries{"A"});

    graph.StopGraph();
    EXPECT_TRUE(graph.IsStopped());
    EXPECT_FALSE(graph.IsRunning());
    bool ok = true;
    // A stopped graph refuses the call silently: the result is false, but no message is printed,
    // unlike for an unknown entry point.
    EXPECT_EQ(Fire("TestEvent", nullptr, &ok), "");
    EXPECT_FALSE(ok);
    // Had the handle still worked, the latent node would have added "resumed" to the log.
    graph.ResumeLatent(latent.GetLatentHandle(), nullptr);
    EXPECT_EQ(log.entries, Entries{"A"});
}

TEST_F(ExecutorTest, StoppingFromInsideARunEndsItAtOnce)
{
    struct Stopper : StepNode
    {
        // Stops the graph first and then behaves as an ordinary step, so "S" is logged and an exit
        // pin is chosen, but the executor must not follow it to "after".
        void Execute(NodeResult& result, std::int32_t entry, bool resumed) override
        {
            GetGraph()->StopGraph();
            StepNode::Execute(result, entry, resumed);
        }
    };
    // The static initialiser registers the type once per process, also when the test is repeated,
    // and before Add needs it.
    static const bool registered = []
    {
        ScriptTypeRegistry::Get().RegisterNodeType<Stopper>("Test_Stopper");
        return true;
    }();
    ASSERT_TRUE(registered);
    auto& event = Event();
    auto& stopper = Add<Stopper>();
    // Set by hand because Step, which normally does this, creates plain StepNodes only.
    stopper.log = &log;
    stopper.label = "S";
    StepNode& after = Step("after");
    ASSERT_TRUE(Link(event, "Output", stopper, "Input"));
    ASSERT_TRUE(Link(stopper, "Output", after, "Input"));
    EXPECT_EQ(Fire("TestEvent"), "");
    EXPECT_EQ(log.entries, Entries{"S"});
    EXPECT_FALSE(graph.IsRunning());
    EXPECT_TRUE(graph.IsStopped());
}

// A run that ended in error leaves its queued events behind: they run first at the next call.
TEST_F(ExecutorTest, PendingFramesOfAFailedRunRunFirstNextTime)
{
    auto& first = Event("First");
    auto& second = Event("Second");
    auto& third = Event("Third");
    StepNode& fire = Step("X", StepNode::Mode::FireEvent);
    fire.eventName = "Second";
    StepNode& failing = Step("F", StepNode::Mode::Fail);
    failing.message = "bad";
    StepNode& z = Step("Z");
    StepNode& t = Step("T");
    ASSERT_TRUE(Link(first, "Output", fire, "Input"));
    ASSERT_TRUE(Link(fire, "Output", failing, "Input"));
    ASSERT_TRUE(Link(second, "Output", z, "Input"));
    ASSERT_TRUE(Link(third, "Output", t, "Input"));
    // X has queued Second by the time F fails, so Z has not run yet and its event stays in the
    // queue.
    EXPECT_EQ(Fire("First"), "ERROR: bad\n");
    EXPECT_EQ(log.entries, (Entries{"X", "F"}));
    EXPECT_EQ(Fire("Third"), "");
    // The call to Third first works off the event left behind, which puts Z ahead of T.
    EXPECT_EQ(log.entries, (Entries{"X", "F", "Z", "T"}));
}

// The owner is null until it is set, and the pointer comes back unchanged.
TEST_F(ExecutorTest, GraphWithoutOwner)
{
    EXPECT_EQ(graph.GetOwner(), nullptr);
    Actor* someone = reinterpret_cast<Actor*>(&log);  // only stored, never used
    graph.SetOwner(someone);
    EXPECT_EQ(graph.GetOwner(), someone);
}
}  // namespace

namespace
{
// A pin dropped from its node while linked: the edge stays but no longer reaches it, so a read through it
// fails instead of touching the destroyed pin.
TEST_F(ExecutorTest, ReadingThroughAnEdgeToADroppedPinFails)
{
    auto& event = Event();
    auto& dynamic = Add<ScriptTest::DynamicNode>();
    auto& sink = Add<ScriptTest::FloatSinkNode>();
    std::int32_t pinId = -1;
    // Gives the new pin's id back through pinId, which the link below needs. The float type
    // matches the sink's Value pin.
    ASSERT_TRUE(editor.AddDynamicDataPin(dynamic.GetId(), "Out", PinDirection::Output, typeid(float), pinId));
    ASSERT_TRUE(Link(event, "Output", sink, "Input"));
    ASSERT_TRUE(editor.LinkPins(pinId, Pin(sink, "Value")));
    EXPECT_EQ(Fire("TestEvent"), "");
    dynamic.RemoveAllDynamicPins();
    EXPECT_EQ(Fire("TestEvent"), "ERROR: sink could not read\n");
    // The edge can still be removed from the sink's side after the other end is gone. With no edge
    // left, the sink's read succeeds again.
    EXPECT_TRUE(editor.UnlinkPin(Pin(sink, "Value")));
    EXPECT_EQ(Fire("TestEvent"), "");
}
}  // namespace
