/*
 * Checks the editing rules of a script graph: which pins may be linked, how many edges a pin
 * keeps, how wildcards get their type, and how nodes, entry points, dynamic pins and variables are
 * created or refused. The tests change the model through the fixture's editor, then read the graph
 * and the pins back to see that both ends of an edge and the pin index agree. Refusals are tested
 * next to successes, since a refused call must report false or null and leave the model usable.
 * GoogleTest builds a new fixture object for each test, while the node type registry is reached
 * through a global accessor.
 */
#include <gtest/gtest.h>

#include <string>

#include "ScriptTestNodes.h"
#include "engine/script/ScriptGraphCustomEvent.h"
#include "engine/script/ScriptTypeRegistry.h"
#include "engine/script/TestEventNode.h"
#include "engine/script/VariableNode.h"

namespace
{
using ScriptTest::GraphFixture;
using ScriptTest::StepNode;

class GraphModelTest : public ::testing::Test, public GraphFixture
{
};

// The link rule, one row per pin pair: result and message ("-" when the message stays untouched).
TEST_F(GraphModelTest, LinkRuleTable)
{
    // The table only asks CanLinkPins and makes no links, so all rows see the same unconnected
    // nodes.
    StepNode& a = Add<StepNode>();
    StepNode& b = Add<StepNode>();
    ScriptTest::PureAddNode& add = Add<ScriptTest::PureAddNode>();
    ScriptTest::IntSourceNode& ints = Add<ScriptTest::IntSourceNode>();
    ScriptTest::FloatSinkNode& sink = Add<ScriptTest::FloatSinkNode>();
    ScriptTest::WildcardNode& wild = Add<ScriptTest::WildcardNode>();

    struct Row
    {
        std::int32_t first;
        std::int32_t second;
        bool allowed;
        std::string message;
    };
    // Where a pair breaks several rules, the expected message fixes which check wins. A pin paired
    // with itself is refused silently, although it also shares direction and node. "A" with "B" on
    // the add node shares both too, and there the direction message wins over the same-node one.
    // Pairs that mix exec and data pins are refused without a message.
    const Row rows[] = {
        {Pin(a, "Output"), Pin(a, "Output"), false, "-"},
        {Pin(a, "Input"), Pin(b, "Input"), false, "Cannot link a pin to a pin of the same direction!"},
        {Pin(add, "A"), Pin(add, "B"), false, "Cannot link a pin to a pin of the same direction!"},
        {Pin(a, "Output"), Pin(a, "Input"), false, "Cannot link a pin to another pin on the same node!"},
        {Pin(add, "Result"), Pin(add, "A"), false, "Cannot link a pin to another pin on the same node!"},
        {Pin(a, "Output"), Pin(sink, "Value"), false, "-"},
        {Pin(a, "Data"), Pin(b, "Input"), false, "-"},
        {Pin(add, "Result"), Pin(ints, "Value"), false, "Cannot link a pin to a pin of the same direction!"},
        {Pin(ints, "Value"), Pin(add, "A"), false, "Integer is not compatible with Float."},
        {Pin(add, "Result"), Pin(wild, "A"), false, "Float is not compatible with Null."},
        {Pin(a, "Output"), Pin(b, "Input"), true, "-"},
        {Pin(b, "Input"), Pin(a, "Output"), true, "-"},  // either order
        {Pin(add, "Result"), Pin(sink, "Value"), true, "-"},
        {Pin(sink, "Value"), Pin(a, "Data"), true, "-"},
    };
    for (const Row& row : rows)
    {
        // Starting from "-" rather than an empty string tells an untouched message from one that
        // was cleared.
        std::string message = "-";
        EXPECT_EQ(editor.CanLinkPins(row.first, row.second, message), row.allowed) << row.message;
        EXPECT_EQ(message, row.message);
    }
    std::string message;
    // An unknown pin id is a caller's error and throws; it is not reported as a refused link.
    EXPECT_THROW(editor.CanLinkPins(Pin(a, "Input"), 999999, message), std::out_of_range);
}

// The limits mirror each other: an exec output leads to one next node but an exec input can be
// reached from many, while a data input has one source but a data output can feed many. Linking to
// a full pin succeeds and replaces the old edge.
TEST_F(GraphModelTest, ExecOutputAndDataInputKeepOneEdge)
{
    StepNode& from = Add<StepNode>();
    StepNode& first = Add<StepNode>();
    StepNode& second = Add<StepNode>();
    ASSERT_TRUE(Link(from, "Output", first, "Input"));
    ASSERT_TRUE(Link(from, "Output", second, "Input"));
    EXPECT_EQ(from.GetPinByName("Output").GetEdges().size(), 1u);
    // The displaced edge has to leave its far end as well, or the first node would keep an edge id
    // that belongs to no link.
    EXPECT_FALSE(first.GetPinByName("Input").HasEdges());
    // Pins store edge ids, not edges, so the edge itself is looked up in the graph.
    const ScriptGraphEdge* edge = graph.FindEdge(from.GetPinByName("Output").GetEdges()[0]);
    EXPECT_EQ(edge->GetInputPinId(), Pin(second, "Input"));
    EXPECT_EQ(edge->GetKind(), PinKind::Exec);

    // One exec input reached from three outputs keeps three edges.
    StepNode& x = Add<StepNode>();
    StepNode& y = Add<StepNode>();
    // The edge made above still ends at this input, so x and y bring the count from 1 to 3.
    ASSERT_TRUE(Link(x, "Output", second, "Input"));
    ASSERT_TRUE(Link(y, "Output", second, "Input"));
    EXPECT_EQ(second.GetPinByName("Input").GetEdges().size(), 3u);

    // One data output feeding three inputs keeps three edges; a second output into a data input replaces.
    ScriptTest::PureAddNode& one = Add<ScriptTest::PureAddNode>();
    ScriptTest::PureAddNode& two = Add<ScriptTest::PureAddNode>();
    ScriptTest::PureAddNode& target = Add<ScriptTest::PureAddNode>();
    ScriptTest::FloatSinkNode& sink = Add<ScriptTest::FloatSinkNode>();
    ASSERT_TRUE(Link(one, "Result", target, "A"));
    ASSERT_TRUE(Link(one, "Result", target, "B"));
    ASSERT_TRUE(Link(one, "Result", sink, "Value"));
    EXPECT_EQ(one.GetPinByName("Result").GetEdges().size(), 3u);
    // This input already holds the edge from the first adder. Replacing it keeps the input at 1,
    // takes the first adder's output from 3 to 2 and gives the second adder's output its only
    // edge.
    ASSERT_TRUE(Link(two, "Result", target, "A"));
    EXPECT_EQ(target.GetPinByName("A").GetEdges().size(), 1u);
    EXPECT_EQ(one.GetPinByName("Result").GetEdges().size(), 2u);
    EXPECT_EQ(two.GetPinByName("Result").GetEdges().size(), 1u);

    // Linking the same pair twice leaves one edge.
    ASSERT_TRUE(Link(two, "Result", target, "A"));
    // A data output has no limit of one, so a stale or doubled id from the repeated link would
    // show here as 2.
    EXPECT_EQ(two.GetPinByName("Result").GetEdges().size(), 1u);
    EXPECT_EQ(target.GetPinByName("A").GetEdges().size(), 1u);
}

TEST_F(GraphModelTest, UnlinkAndRemoveEdgeKeepBothEndsConsistent)
{
    StepNode& a = Add<StepNode>();
    StepNode& b = Add<StepNode>();
    ASSERT_TRUE(Link(a, "Output", b, "Input"));
    // The id is copied out first, because removing the edge empties the pin's list.
    const std::int32_t edgeId = a.GetPinByName("Output").GetEdges()[0];
    EXPECT_TRUE(editor.RemoveEdge(edgeId));
    EXPECT_FALSE(editor.RemoveEdge(edgeId));
    EXPECT_FALSE(a.GetPinByName("Output").HasEdges());
    EXPECT_FALSE(b.GetPinByName("Input").HasEdges());
    EXPECT_TRUE(graph.GetEdges().empty());

    ASSERT_TRUE(Link(a, "Output", b, "Input"));
    // Unlinking starts from the input end this time and must clear the output end too.
    EXPECT_TRUE(editor.UnlinkPin(Pin(b, "Input")));
    EXPECT_FALSE(a.GetPinByName("Output").HasEdges());
    EXPECT_TRUE(graph.GetEdges().empty());
}

TEST_F(GraphModelTest, WildcardTyping)
{
    ScriptTest::WildcardNode& wild = Add<ScriptTest::WildcardNode>();
    ScriptTest::PureAddNode& add = Add<ScriptTest::PureAddNode>();
    ScriptTest::IntSourceNode& ints = Add<ScriptTest::IntSourceNode>();

    EXPECT_FALSE(editor.SetPinType(Pin(add, "A"), typeid(float)));         // not a wildcard
    EXPECT_FALSE(editor.SetPinType(Pin(wild, "A"), typeid(std::string)));  // outside the allowed set
    // The refused calls above must leave the pin untyped.
    EXPECT_EQ(wild.GetPinByName("A").GetValueType()->name, "Null");

    ASSERT_TRUE(editor.SetPinType(Pin(wild, "A"), typeid(float)));
    EXPECT_EQ(wild.GetPinByName("A").GetValueType()->name, "Float");
    // The node was told and typed its other wildcards.
    EXPECT_EQ(wild.GetPinByName("B").GetValueType()->name, "Float");
    EXPECT_EQ(wild.GetPinByName("Result").GetValueType()->name, "Float");

    // This link depends on the typing above: while "A" is still Null, the link rule refuses a
    // Float output.
    ASSERT_TRUE(Link(add, "Result", wild, "A"));
    EXPECT_TRUE(editor.SetPinType(Pin(wild, "A"), typeid(float)));  // same type: edges stay
    EXPECT_TRUE(wild.GetPinByName("A").HasEdges());
    // The existing edge comes from a Float output and would break the link rule once "A" is an
    // Integer, so it is dropped at both ends rather than left mismatched.
    ASSERT_TRUE(editor.SetPinType(Pin(wild, "A"), typeid(std::int32_t)));  // new type: edges go
    EXPECT_FALSE(wild.GetPinByName("A").HasEdges());
    EXPECT_FALSE(add.GetPinByName("Result").HasEdges());
    EXPECT_TRUE(Link(ints, "Value", wild, "A"));
    // "B" takes its own type here although "A" is an Integer, so the type passed on by the node
    // does not lock the other wildcards.
    EXPECT_TRUE(editor.SetPinType(Pin(wild, "B"), typeid(std::string)));  // empty set admits any type
}

TEST_F(GraphModelTest, CreateNodeChecksSchemaAndRegisteredEvents)
{
    // Deriving from a registered node is not enough: the schema goes by the exact type, and this
    // local type has its own typeid.
    struct Unregistered : StepNode
    {
    };
    EXPECT_EQ(editor.CreateNode(typeid(float)), nullptr);         // a value type is not in the schema
    EXPECT_EQ(editor.CreateNode(typeid(Unregistered)), nullptr);  // not in the schema either

    auto* first = editor.CreateNode<TestEventNode>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetGraph(), &graph);
    EXPECT_NE(editor.CreateNode<TestEventNode>(), nullptr);  // not yet an entry point
    // This event keeps its own name "TestEvent" and disregards the argument. Once it is registered
    // under that name, creating another node of its type gives null.
    ASSERT_TRUE(editor.RegisterEntryPoint(*first, "ignored"));
    EXPECT_TRUE(graph.HasEntryPoint("TestEvent"));
    EXPECT_FALSE(graph.HasEntryPoint("ignored"));
    EXPECT_EQ(editor.CreateNode<TestEventNode>(), nullptr);
    // The two nodes are those created before the registration; the three refused creations leave
    // nothing behind.
    EXPECT_EQ(graph.GetNodes().size(), 2u);

    // Every pin of a created node is in the graph's pin index.
    for (const auto& [id, pin] : first->GetPins())
    {
        // Comparing addresses shows that the index points at the pin held by the node and not at a
        // copy.
        EXPECT_EQ(graph.FindPin(id), &pin);
    }
}

TEST_F(GraphModelTest, CustomEventsTakeTheGivenName)
{
    auto* custom = editor.CreateNode<ScriptGraphCustomEvent>();
    auto* other = editor.CreateNode<ScriptGraphCustomEvent>();
    auto* test = editor.CreateNode<TestEventNode>();
    StepNode& step = Add<StepNode>();
    ASSERT_TRUE(editor.RegisterEntryPoint(*custom, "Jump"));
    EXPECT_EQ(custom->GetName(), "Jump");
    // The test event registers as "TestEvent" even when given an empty name, which is what makes
    // the next registration collide.
    ASSERT_TRUE(editor.RegisterEntryPoint(*test, ""));
    EXPECT_FALSE(editor.RegisterEntryPoint(*other, "TestEvent"));  // taken by the test event
    EXPECT_EQ(other->GetEventName(), "TestEvent");                 // the name was stored before the refusal
    EXPECT_FALSE(editor.RegisterEntryPoint(step, "Step"));
    // A custom event is refused only while one is registered under the empty name.
    EXPECT_NE(editor.CreateNode<ScriptGraphCustomEvent>(), nullptr);
    auto* empty = editor.CreateNode<ScriptGraphCustomEvent>();
    ASSERT_TRUE(editor.RegisterEntryPoint(*empty, ""));
    EXPECT_EQ(editor.CreateNode<ScriptGraphCustomEvent>(), nullptr);
}

TEST_F(GraphModelTest, DynamicPinsFollowTheNodesFlags)
{
    ScriptTest::DynamicNode& dynamic = Add<ScriptTest::DynamicNode>();
    StepNode& plain = Add<StepNode>();
    std::int32_t id = -1;
    ASSERT_TRUE(editor.AddDynamicDataPin(dynamic.GetId(), "X", PinDirection::Input, typeid(float), id));
    ScriptGraphPin& pin = editor.GetPin(id);
    // The requested name "X" is not used: the pin is named after its id, so id 12 would give
    // "Pin_12". Code that needs the pin later must keep the id.
    EXPECT_EQ(pin.GetName(), "Pin_" + std::to_string(id));
    EXPECT_TRUE(pin.IsDynamic());
    EXPECT_FALSE(dynamic.HasPin("X"));
    ASSERT_TRUE(editor.AddDynamicExecPin(dynamic.GetId(), "Y", PinDirection::Output, id));
    EXPECT_TRUE(editor.GetPin(id).IsExec());

    EXPECT_FALSE(editor.AddDynamicDataPin(plain.GetId(), "X", PinDirection::Input, typeid(float), id));
    EXPECT_FALSE(editor.AddDynamicExecPin(plain.GetId(), "Y", PinDirection::Output, id));
    // An unknown node id is refused with false, unlike the unknown pin id in CanLinkPins, which
    // throws.
    EXPECT_FALSE(editor.AddDynamicDataPin(-5, "X", PinDirection::Input, typeid(float), id));
    // A name the node already uses is refused instead of breaking the name index.
    EXPECT_FALSE(editor.AddDynamicDataPin(dynamic.GetId(), "Static", PinDirection::Input, typeid(float), id));

    const std::size_t before = dynamic.GetPins().size();
    const std::int32_t removedId = id;
    dynamic.RemoveAllDynamicPins();
    // Two adds succeeded, the data pin and the exec pin, so exactly two pins go and the
    // constructor's own pins stay.
    EXPECT_EQ(dynamic.GetPins().size(), before - 2);
    EXPECT_TRUE(dynamic.HasPin("Static"));
    EXPECT_TRUE(dynamic.HasPin("Input"));
    EXPECT_EQ(graph.FindPin(removedId), nullptr);  // the index forgets dropped pins
}

TEST_F(GraphModelTest, VariablesAndBinding)
{
    struct TestVariableNode : VariableNode
    {
        TestVariableNode()
        {
            AddExecPin("Input", PinDirection::Input);
            // These two names are placeholders that binding looks for: with the variable "Speed",
            // "VAR-IN" gives way to "Set Speed" and "VAR-OUT" to "Get Speed", both taking the
            // variable's type in place of Null.
            AddDataPin("VAR-IN", typeid(std::nullptr_t), PinDirection::Input);
            AddDataPin("VAR-OUT", typeid(std::nullptr_t), PinDirection::Output);
        }
        std::string_view GetName() const override { return "Var"; }
    };
    // The static initialiser registers the type once per process, even if the test body runs
    // again, and it must run before the node is created because the schema refuses unknown types.
    static const bool registered = []
    {
        ScriptTypeRegistry::Get().RegisterNodeType<TestVariableNode>("Test_Variable");
        return true;
    }();
    ASSERT_TRUE(registered);

    ASSERT_TRUE(editor.AddVariable("Speed", typeid(ScriptTypes::Vector3)));
    EXPECT_FALSE(editor.AddVariable("Speed", typeid(float)));
    // The refused second declaration must not have changed the first one's type to Float.
    EXPECT_EQ(graph.FindVariable("Speed")->GetType()->name, "Vector3");

    TestVariableNode& node = Add<TestVariableNode>();
    StepNode& step = Add<StepNode>();
    // Three separate refusals follow: a variable that does not exist, a node that is not a
    // variable node, and a node id that does not exist.
    EXPECT_FALSE(editor.SetNodeVariable(node.GetId(), "Missing"));
    EXPECT_FALSE(editor.SetNodeVariable(step.GetId(), "Speed"));
    EXPECT_FALSE(editor.SetNodeVariable(-1, "Speed"));
    ASSERT_TRUE(editor.SetNodeVariable(node.GetId(), "Speed"));
    EXPECT_TRUE(node.HasPin("Get Speed"));
    EXPECT_TRUE(node.HasPin("Set Speed"));
    EXPECT_FALSE(node.HasPin("VAR-OUT"));
    EXPECT_EQ(node.GetPinByName("Set Speed").GetValueType()->name, "Vector3");
    EXPECT_EQ(node.GetPinByName("Get Speed").GetValueType()->name, "Vector3");
    EXPECT_EQ(node.GetNodeKind(), 2);

    // The variable's value reaches the output; the input's value reaches the variable.
    *graph.FindVariable("Speed")->GetValue().As<ScriptTypes::Vector3>() = {1.0f, 2.0f, 3.0f};
    EXPECT_TRUE(node.WriteVariableToPin("Get Speed"));
    EXPECT_EQ(*node.GetPinByName("Get Speed").GetValue().As<ScriptTypes::Vector3>(),
              (ScriptTypes::Vector3{1.0f, 2.0f, 3.0f}));
    *node.GetPinByName("Set Speed").GetValue().As<ScriptTypes::Vector3>() = {4.0f, 5.0f, 6.0f};
    node.ReadPinIntoVariable("Set Speed");
    EXPECT_EQ(*graph.FindVariable("Speed")->GetValue().As<ScriptTypes::Vector3>(),
              (ScriptTypes::Vector3{4.0f, 5.0f, 6.0f}));
    // Only the current value was changed above, not the default, so the reset brings back a
    // zero-initialised vector.
    graph.ClearLatentHandles();  // resets variables to their defaults
    EXPECT_EQ(*graph.FindVariable("Speed")->GetValue().As<ScriptTypes::Vector3>(), (ScriptTypes::Vector3{}));
}

TEST_F(GraphModelTest, IdsKeepIncreasingAndClearEmptiesTheGraph)
{
    StepNode& a = Add<StepNode>();
    StepNode& b = Add<StepNode>();
    ASSERT_TRUE(Link(a, "Output", b, "Input"));
    ASSERT_TRUE(editor.AddVariable("V", typeid(float)));
    // The id is taken before clearing, since the nodes behind a and b leave the graph and the
    // references must not be used afterwards.
    const std::int32_t lastId = b.GetId();
    editor.ClearGraph();
    EXPECT_TRUE(graph.GetNodes().empty());
    EXPECT_TRUE(graph.GetEdges().empty());
    EXPECT_TRUE(graph.GetVariables().empty());
    StepNode& c = Add<StepNode>();
    // Clearing does not restart the id counter, so an id kept from before the clear cannot come to
    // mean a new node.
    EXPECT_GT(c.GetId(), lastId);
    EXPECT_EQ(graph.FindPin(Pin(c, "Input"))->GetOwner(), &c);
}
}  // namespace
