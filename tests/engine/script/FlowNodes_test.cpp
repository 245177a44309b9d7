/*
 * Tests flow, event and actor nodes by building small graphs in memory, firing an entry point and
 * comparing the effects. FlowFixture supplies a "TestEvent" node as the way in and a log shared by
 * its steps; the steps hang behind the outputs under test, so the log's entries show which outputs
 * fired and in what order. Fire returns what was printed during the run, which makes an empty
 * string the sign that no error line appeared. Pure nodes are run directly or read through the
 * links of the node that needs them. The rigid body test also swaps the global asset root and the
 * registered services, and puts the root back at its end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "NodeTestSupport.h"
#include "engine/assets/AssetRoots.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/script/SGNode_BeginPlay.h"
#include "engine/script/SGNode_Sequence.h"
#include "engine/script/SGNode_SwitchCase.h"
#include "engine/script/SGNode_TickEvent.h"
#include "engine/script/ScriptValueTypes.h"
#include "engine/script/TestEventNode.h"
#include "engine/world/Actor.h"
#include "engine/world/components/RigidBodyComponent.h"
#include "engine/world/physics/PhysXMaterialLibrary.h"
#include "engine/world/physics/PhysicsInterface.h"

namespace
{
using ScriptTest::NodeFixture;

// Exec node that logs its integer "Value" input and leaves through "Output".
class IntLogNode : public ScriptGraphNode
{
public:
    IntLogNode()
    {
        AddExecPin("Input", PinDirection::Input);
        AddExecPin("Output", PinDirection::Output);
        AddDataPin<std::int32_t>("Value", PinDirection::Input);
    }
    std::string_view GetName() const override { return "Int Log"; }
    std::string_view GetCategory() const override { return "Test"; }
    // Reads the input anew on every entry and appends it, so the list holds one number per pass
    // through the node.
    void Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/) override
    {
        std::int32_t value = 0;
        // A failed read is logged as -999 instead of 0, because 0 is a valid loop index and would
        // hide the failure.
        values.push_back(ReadPin("Value", value) ? value : -999);
        ExitOnPin(result, "Output", NodeResultKind::Finished);
    }
    std::vector<std::int32_t> values;
};

// A graph entered through "TestEvent", with logging steps.
struct FlowFixture : NodeFixture
{
    // Makes the event node and registers it as an entry point, so a test has just to link from its
    // "Output" pin. The check is an EXPECT because the fatal ASSERT macros cannot be used in a
    // constructor.
    FlowFixture()
    {
        static std::once_flag once;
        // The type registry is shared by all fixtures, and one test may build several of them, so
        // the registration runs once per process. Keep the "Test_" prefix: the test that loads
        // every node type skips names starting with it when it counts them.
        std::call_once(once, [] { ScriptTypeRegistry::Get().RegisterNodeType<IntLogNode>("Test_IntLog"); });
        event = &Add<TestEventNode>();
        EXPECT_TRUE(editor.RegisterEntryPoint(*event, ""));
    }
    // Adds a node that writes its label to the fixture's log when it is entered, and returns it
    // for use as a link target.
    ScriptTest::StepNode& Step(std::string label)
    {
        auto& step = Add<ScriptTest::StepNode>();
        // The step holds a pointer to this fixture's own member, so the fixture must stay where it
        // was built while the graph runs.
        step.log = &log;
        step.label = std::move(label);
        return step;
    }
    // Runs the graph once from the event without arguments and returns the printed text. The
    // result of the call itself is dropped; tests judge by the text and the log. Stdout captures
    // cannot be nested, so don't call this while another capture is open.
    std::string Fire()
    {
        ::testing::internal::CaptureStdout();
        graph.CallEntryPoint("TestEvent", nullptr);
        return ::testing::internal::GetCapturedStdout();
    }

    // Not an owning pointer; it is set in the constructor and valid from then on.
    TestEventNode* event = nullptr;
    ScriptTest::Log log;
};

TEST(FlowNodes, BranchFollowsItsCondition)
{
    for (bool condition : {true, false})
    {
        FlowFixture f;
        // Make takes the registered type name, the same string a graph file holds under "type",
        // while Add takes the C++ class.
        ScriptGraphNode& branch = f.Make("Branch");
        ASSERT_TRUE(f.Link(*f.event, "Output", branch, "Input"));
        ASSERT_TRUE(f.Link(branch, "True", f.Step("true"), "Input"));
        ASSERT_TRUE(f.Link(branch, "False", f.Step("false"), "Input"));
        f.Set(branch, "Condition", condition);
        EXPECT_EQ(f.Fire(), "");
        // Comparing the whole list also proves that the other branch stayed silent: for true it
        // must be exactly {"true"}.
        EXPECT_EQ(f.log.entries, std::vector<std::string>{condition ? "true" : "false"});
    }
}

TEST(FlowNodes, ForLoopRunsItsBodyForEveryIndex)
{
    struct LoopCase
    {
        std::int32_t first;
        std::int32_t last;
        std::vector<std::int32_t> indexes;
    };
    // Both bounds are inclusive: 0..2 gives three passes and 5..5 gives one. With 3..1 the body
    // never runs, yet "Completed" must still fire once.
    for (const LoopCase& c :
         {LoopCase{0, 2, {0, 1, 2}}, LoopCase{-2, 0, {-2, -1, 0}}, LoopCase{3, 1, {}}, LoopCase{5, 5, {5}}})
    {
        FlowFixture f;
        ScriptGraphNode& loop = f.Make("ForLoop");
        auto& body = f.Add<IntLogNode>();
        ASSERT_TRUE(f.Link(*f.event, "Output", loop, "Input"));
        ASSERT_TRUE(f.Link(loop, "Loop Body", body, "Input"));
        // The body pulls the index through this link on each pass, so the logged values show what
        // "Index" held at that moment.
        ASSERT_TRUE(f.Link(loop, "Index", body, "Value"));
        ASSERT_TRUE(f.Link(loop, "Completed", f.Step("done"), "Input"));
        f.Set(loop, "First Index", c.first);
        f.Set(loop, "Last Index", c.last);
        for (int run = 0; run < 2; ++run)  // the counter starts again after completing
        {
            // Both lists grow across runs; without clearing them the second run would be compared
            // with doubled entries.
            body.values.clear();
            f.log.entries.clear();
            EXPECT_EQ(f.Fire(), "");
            EXPECT_EQ(body.values, c.indexes) << c.first << ".." << c.last;
            EXPECT_EQ(f.log.entries, std::vector<std::string>{"done"});
        }
    }
}

TEST(FlowNodes, SequenceFiresItsOutputsInTurn)
{
    FlowFixture f;
    auto& sequence = f.Add<SGNode_Sequence>();
    std::int32_t pinId = 0;
    // The names "x" and "y" do not survive: the node numbers its outputs itself. It starts with
    // one output, so after two additions they are "This 0", "This 1" and "This 2".
    ASSERT_TRUE(f.editor.AddDynamicExecPin(sequence.GetId(), "x", PinDirection::Output, pinId));
    ASSERT_TRUE(f.editor.AddDynamicExecPin(sequence.GetId(), "y", PinDirection::Output, pinId));
    ASSERT_TRUE(f.Link(*f.event, "Output", sequence, "Input"));
    // "This 1" is left unlinked on purpose, to see what a turn on an unconnected output does.
    ASSERT_TRUE(f.Link(sequence, "This 0", f.Step("0"), "Input"));
    ASSERT_TRUE(f.Link(sequence, "This 2", f.Step("2"), "Input"));
    // One firing serves one output, not all of them. The four calls reach 0, 1, 2 and then 0
    // again; the second prints an error but still uses up its turn, which gives the log 0, 2, 0.
    EXPECT_EQ(f.Fire(), "");
    EXPECT_EQ(f.Fire(), "ERROR: Pin This 1 is not connected\n");
    EXPECT_EQ(f.Fire(), "");
    EXPECT_EQ(f.Fire(), "");
    EXPECT_EQ(f.log.entries, (std::vector<std::string>{"0", "2", "0"}));

    // Removing the middle output renumbers the rest.
    const std::int32_t middle = sequence.GetOutputs()[1];
    sequence.RemovePin(middle);
    // This must be fatal, since the next lines index the first two outputs.
    ASSERT_EQ(sequence.GetOutputs().size(), 2u);
    EXPECT_EQ(sequence.GetPin(sequence.GetOutputs()[0]).GetName(), "This 0");
    EXPECT_EQ(sequence.GetPin(sequence.GetOutputs()[1]).GetName(), "This 1");
    // The former "This 2" is now "This 1" and must have kept its link to the step, so renumbering
    // may rename a pin but not drop its edges.
    EXPECT_TRUE(sequence.GetPin(sequence.GetOutputs()[1]).HasEdges());

    // The output the node started with goes too, which is why the next firing finds nothing to
    // serve.
    sequence.RemoveAllDynamicPins();
    EXPECT_EQ(f.Fire(), "ERROR: Sequence has no outputs\n");
}

TEST(FlowNodes, SwitchCaseFiresTheOutputItIsGiven)
{
    struct SwitchCase
    {
        std::int32_t value;
        std::string output;  // the expected error line when it starts with "ERROR"
    };
    // The node below has two outputs, so 0 and 1 are valid and 2 is the first value past the end.
    // The negative value must be refused with the same message rather than be used as an index.
    for (const SwitchCase& c : {SwitchCase{1, "1"}, SwitchCase{0, "0"},
                                SwitchCase{2, "ERROR: The Case input is bigger then This output\n"},
                                SwitchCase{-1, "ERROR: The Case input is bigger then This output\n"}})
    {
        FlowFixture f;
        auto& choice = f.Add<SGNode_SwitchCase>();
        std::int32_t pinId = 0;
        // One added pin is enough for two cases, because the node already has "Case 0"; the new
        // pin becomes "Case 1" whatever name is passed.
        ASSERT_TRUE(f.editor.AddDynamicExecPin(choice.GetId(), "x", PinDirection::Output, pinId));
        ASSERT_TRUE(f.Link(*f.event, "Output", choice, "Input"));
        ASSERT_TRUE(f.Link(choice, "Case 0", f.Step("0"), "Input"));
        ASSERT_TRUE(f.Link(choice, "Case 1", f.Step("1"), "Input"));
        f.Set(choice, "Case In", c.value);
        const std::string printed = f.Fire();
        if (c.output.starts_with("ERROR"))
        {
            EXPECT_EQ(printed, c.output);
            // A refused value must not fall through to some default output.
            EXPECT_TRUE(f.log.entries.empty());
        }
        else
        {
            EXPECT_EQ(printed, "");
            EXPECT_EQ(f.log.entries, std::vector<std::string>{c.output});
        }
    }
}

TEST(FlowNodes, FlipFlopAlternates)
{
    FlowFixture f;
    ScriptGraphNode& flipFlop = f.Make("FlipFlop");
    ASSERT_TRUE(f.Link(*f.event, "Output", flipFlop, "Input"));
    ASSERT_TRUE(f.Link(flipFlop, "A", f.Step("A"), "Input"));
    ASSERT_TRUE(f.Link(flipFlop, "B", f.Step("B"), "Input"));
    for (int i = 0; i < 3; ++i)
    {
        f.Fire();
    }
    EXPECT_EQ(f.log.entries, (std::vector<std::string>{"A", "B", "A"}));
    // The flag tells which side fired last: the three firings went A, B, A, so it ends as true.
    EXPECT_TRUE(f.Get<bool>(flipFlop, "Is A"));
}

// While (Count < 3) { Count = Count + 1 }: the loop, the comparison, the arithmetic and the variables
// working together; a reset restores the default.
TEST(FlowNodes, WhileLoopsUntilItsConditionTurnsFalse)
{
    FlowFixture f;
    ASSERT_TRUE(f.editor.AddVariable("Count", typeid(std::int32_t)));
    ScriptGraphNode& loop = f.Make("While");
    ScriptGraphNode& less = f.Make("LessThen");
    ScriptGraphNode& add = f.Make("MathAdd");
    ScriptGraphNode& getForTest = f.Make("INTERNAL_GenericGetVariable");
    ScriptGraphNode& getForAdd = f.Make("INTERNAL_GenericGetVariable");
    ScriptGraphNode& set = f.Make("INTERNAL_GenericSetVariable");
    for (ScriptGraphNode* node : {&getForTest, &getForAdd, &set})
    {
        // Bind the variable before linking: the pins are called "Get Count" and "Set Count" only
        // once the node knows its variable.
        ASSERT_TRUE(f.editor.SetNodeVariable(node->GetId(), "Count"));
    }
    // Pin A gets its integer type before the constants and links are put on these two nodes.
    ASSERT_TRUE(f.Type<std::int32_t>(less, "A"));
    ASSERT_TRUE(f.Type<std::int32_t>(add, "A"));
    f.Set(less, "B", 3);
    f.Set(add, "B", 1);
    ASSERT_TRUE(f.Link(*f.event, "Output", loop, "Input"));
    ASSERT_TRUE(f.Link(getForTest, "Get Count", less, "A"));
    // The comparison is pure and is evaluated again at every read, so the loop sees the new Count
    // before each pass. Count 0, 1 and 2 let the body run; at 3 the result is false and
    // "Completed" fires.
    ASSERT_TRUE(f.Link(less, "Result", loop, "Condition"));
    ASSERT_TRUE(f.Link(loop, "Loop Body", set, "Input"));
    ASSERT_TRUE(f.Link(getForAdd, "Get Count", add, "A"));
    ASSERT_TRUE(f.Link(add, "Result", set, "Set Count"));
    ASSERT_TRUE(f.Link(loop, "Completed", f.Step("done"), "Input"));

    EXPECT_EQ(f.Fire(), "");
    EXPECT_EQ(*f.graph.FindVariable("Count")->GetValue().As<std::int32_t>(), 3);
    EXPECT_EQ(f.log.entries, std::vector<std::string>{"done"});
    f.graph.ClearLatentHandles();
    EXPECT_EQ(*f.graph.FindVariable("Count")->GetValue().As<std::int32_t>(), 0);
}

TEST(EventNodes, TickShowsTheDeltaTimeOfTheLatestCall)
{
    NodeFixture f;
    auto& tick = f.Add<SGNode_TickEvent>();
    ASSERT_TRUE(f.editor.RegisterEntryPoint(tick, ""));
    // Three names are in play: the node shows "Ticks", its entry point is "TickEvent", and its
    // type is registered as "TicksEvent".
    EXPECT_EQ(tick.GetName(), "Ticks");

    ::testing::internal::CaptureStdout();
    f.graph.CallEntryPoint("TickEvent", nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ERROR: Delta time argument could not be found!\n");

    ScriptArgs args;
    // The name is right but the type is an integer where a float is expected; the node must treat
    // this as a missing argument.
    SetScriptArg<std::int32_t>(args, "Delta Time", 1);
    ::testing::internal::CaptureStdout();
    f.graph.CallEntryPoint("TickEvent", &args);
    // Just the end is compared, so other text may come before this line.
    EXPECT_TRUE(::testing::internal::GetCapturedStdout().ends_with(
        "ERROR: Delta time argument could not be found!\n"));

    // Replaces the integer stored under the same name, so the same argument set now holds a usable
    // value.
    SetScriptArg<float>(args, "Delta Time", 0.016f);
    ::testing::internal::CaptureStdout();
    f.graph.CallEntryPoint("TickEvent", &args);
    f.graph.CallEntryPoint("TickEvent", nullptr);  // keeps the last one brought
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // An exact comparison is fine here, as the value is passed through without arithmetic.
    EXPECT_EQ(f.Get<float>(tick, "Delta Time"), 0.016f);
}

TEST(EventNodes, BeginPlayPrintsItsMessageLine)
{
    NodeFixture f;
    auto& begin = f.Add<SGNode_BeginPlay>();
    ASSERT_TRUE(f.editor.RegisterEntryPoint(begin, ""));
    EXPECT_FALSE(f.Get<bool>(begin, "Active"));
    ::testing::internal::CaptureStdout();
    f.graph.CallEntryPoint("BeginPlay", nullptr);
    // Without a message the line is still printed, just empty.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\n");
    EXPECT_TRUE(f.Get<bool>(begin, "Active"));

    ScriptArgs args;
    SetScriptArg<std::string>(args, "BeginPlayMessage", "Level started");
    ::testing::internal::CaptureStdout();
    f.graph.CallEntryPoint("BeginPlay", &args);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Level started\n");
}

TEST(EventNodes, SelfIsTheGraphsOwner)
{
    FlowFixture f;
    ScriptGraphNode& self = f.Make("SelfNode");
    ScriptGraphNode& update = f.Make("ActorUpdate");
    ASSERT_TRUE(f.Link(*f.event, "Output", update, "Input"));
    ASSERT_TRUE(f.Link(self, "Self", update, "Actor"));
    f.Set(update, "Position", ScriptTypes::Vector3(1, 2, 3));
    // Without an owner the reading node reports its own failure.
    EXPECT_EQ(f.Fire(), "ERROR: There is not a gameobject connected to Actor update Node node\n");

    Actor actor;
    // Marks the rotation and scale part of the matrix, so an update that rebuilt the whole matrix
    // from the position would be noticed.
    actor.transform(0, 0) = 2.0f;
    f.graph.SetOwner(&actor);
    EXPECT_EQ(f.Fire(), "");
    EXPECT_EQ(actor.transform.GetPosition(), ScriptTypes::Vector3(1, 2, 3));
    EXPECT_EQ(actor.transform(0, 0), 2.0f);  // rotation and scale kept
    EXPECT_EQ(f.Get<Actor*>(self, "Self"), &actor);
}

TEST(ActorNodes, BreakReadsThePositionAndAStoppedGraphMovesNothing)
{
    FlowFixture f;
    Actor actor;
    actor.transform.SetPosition({4, 5, 6});
    ScriptGraphNode& split = f.Make("ActorBreak");
    // Nothing is set on the "Actor" pin yet, so the read fails and the node reports an error
    // instead of touching an actor.
    EXPECT_EQ(f.RunPure(split).kind, NodeResultKind::Error);
    EXPECT_EQ(split.GetErrorMessage(), "Failed to read input data!");
    f.Set<Actor*>(split, "Actor", &actor);
    ASSERT_EQ(f.RunPure(split).kind, NodeResultKind::Finished);
    EXPECT_EQ(f.Get<ScriptTypes::Vector3>(split, "Position"), ScriptTypes::Vector3(4, 5, 6));

    ScriptGraphNode& update = f.Make("ActorUpdate");
    f.Set<Actor*>(update, "Actor", &actor);
    f.Set(update, "Position", ScriptTypes::Vector3(0, 0, 0));
    f.graph.StopGraph();
    NodeResult result;
    // The node is entered directly and its inputs are valid, so the stopped graph is what makes it
    // fail; the position must stay 4, 5, 6 and not become 0, 0, 0.
    update.Enter(result, 0, false);
    EXPECT_EQ(result.kind, NodeResultKind::Error);
    EXPECT_EQ(actor.transform.GetPosition(), ScriptTypes::Vector3(4, 5, 6));
}

// An actor with a rigid body is moved through the body: the script's position reaches the body at the
// body's next update and the physics step keeps it; read back, the actor's position is the body's.
TEST(ActorNodes, AnActorWithARigidBodyMovesThroughTheBody)
{
    // The root is a global that outlives this test, so its old value is kept for the last line.
    const std::filesystem::path savedRoot = EngineAssetRoot;
    EngineAssetRoot = std::filesystem::temp_directory_path() / "kiv_script_without_assets";
    Kiv::ServiceRegistry::Clear();
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::PhysXMaterialLibrary>());
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::PhysicsInterface>(100.0f, 981.0f));
    // The registry owns the service; this reference is good until the Clear at the end.
    Kiv::PhysicsInterface& physics = *Kiv::ServiceRegistry::Get<Kiv::PhysicsInterface>();
    // The scene must exist and be active before the component below is added, since that is when
    // the body is created.
    physics.Initialize();
    physics.CreateScene("Script");
    physics.SetActiveScene("Script");
    {
        // The inner block destroys the actor and its component while the physics services still
        // exist; they are cleared after it.
        FlowFixture f;
        Actor actor;
        actor.scale = {1, 1, 1};
        actor.transform.SetPosition({4, 5, 6});
        PhysXComponentRecord record;
        record.actorType = PhysXActorType::Dynamic;
        record.geometryType = PhysXGeometryType::Sphere;
        record.radius = 10.0f;
        // With gravity off, the step does not pull the body away from the target; the checks below
        // allow a drift of just 0.001.
        record.useGravity = false;
        auto* body = actor.AddComponent<RigidBodyComponent>(record);
        // Without a body the update node would write the transform directly, as in
        // SelfIsTheGraphsOwner, and the test would miss its subject.
        ASSERT_NE(body->GetBody(), nullptr);

        ScriptGraphNode& update = f.Make("ActorUpdate");
        ASSERT_TRUE(f.Link(*f.event, "Output", update, "Input"));
        f.Set<Actor*>(update, "Actor", &actor);
        f.Set(update, "Position", ScriptTypes::Vector3(100, 200, 300));
        EXPECT_EQ(f.Fire(), "");
        // Not yet applied: the transform changes with the body's update.
        EXPECT_EQ(actor.transform.GetPosition(), ScriptTypes::Vector3(4, 5, 6));
        // Update must come before Step: it hands the requested position to the body, which the
        // simulation then works on.
        actor.Update(1.0f / 60.0f);
        physics.Step(1.0f / 60.0f);
        const ScriptTypes::Vector3 moved = actor.transform.GetPosition();
        EXPECT_NEAR(moved.x, 100.0f, 1e-3f);
        EXPECT_NEAR(moved.y, 200.0f, 1e-3f);
        EXPECT_NEAR(moved.z, 300.0f, 1e-3f);

        ScriptGraphNode& split = f.Make("ActorBreak");
        f.Set<Actor*>(split, "Actor", &actor);
        actor.transform.SetPosition({-1, -1, -1});  // the body's cached pose is what is read
        ASSERT_EQ(f.RunPure(split).kind, NodeResultKind::Finished);
        const ScriptTypes::Vector3 read = f.Get<ScriptTypes::Vector3>(split, "Position");
        // Reading the transform instead of the body would give -1 here.
        EXPECT_NEAR(read.x, 100.0f, 1e-3f);
        EXPECT_NEAR(read.z, 300.0f, 1e-3f);
    }
    Kiv::ServiceRegistry::Clear();
    EngineAssetRoot = savedRoot;
}
}  // namespace
