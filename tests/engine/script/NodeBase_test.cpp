/*
 * Pins down the behaviour that script nodes inherit from ScriptGraphNode: default results, error
 * messages, typed pin access and pin renaming. Reads go through the graph, so a linked input
 * executes its pure source node, while an unlinked one uses the pin's own value. A failed read or
 * write must leave the destination as it was. Several tests empty the error message between steps
 * so that a later check cannot pass on an old one.
 */
#include <gtest/gtest.h>

#include "ScriptTestNodes.h"

namespace
{
using ScriptTest::GraphFixture;
using ScriptTest::StepNode;

class NodeBaseTest : public ::testing::Test, public GraphFixture
{
};

TEST_F(NodeBaseTest, BaseDefaults)
{
    struct Plain : ScriptGraphNode
    {
        std::string_view GetName() const override { return "Plain"; }
        std::string_view GetCategory() const override { return "Test"; }
    };
    Plain node;
    // Starts from values that a finished run does not produce, so the checks show that Execute
    // writes both fields.
    NodeResult result{NodeResultKind::Error, 99};
    node.Execute(result, 0, false);
    EXPECT_EQ(result.kind, NodeResultKind::Finished);
    EXPECT_EQ(result.id, 0);
    EXPECT_EQ(node.GetTitle(), "Plain");
    EXPECT_EQ(node.GetNodeKind(), 5);
    EXPECT_EQ(node.GetLatentHandle(), 0u);
    EXPECT_FALSE(node.HasExecPins());
    std::vector<std::uint8_t> bytes{1, 2, 3};
    EXPECT_FALSE(node.SaveCustomData(bytes));
    // With nothing to save, the node still empties the caller's buffer, so stale bytes cannot be
    // mistaken for its data.
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(node.LoadCustomData(bytes));
    EXPECT_THROW(node.GetPin(123456), std::out_of_range);
    EXPECT_THROW(node.GetPinByName("None"), std::out_of_range);
    node.AddFlags(NodeFlags::NoExecPins);
    // Only NoExecPins was added, yet the query for both flags succeeds: one matching bit is
    // enough.
    EXPECT_TRUE(node.HasFlag(NodeFlags::NoExecPins | NodeFlags::Latent));
    EXPECT_THROW(node.AddExecPin("In", PinDirection::Input), std::logic_error);
}

TEST_F(NodeBaseTest, EnterClearsTheLastError)
{
    StepNode& node = Add<StepNode>();
    node.mode = StepNode::Mode::Fail;
    node.message = "broken";
    NodeResult result;
    node.Enter(result, 0, false);
    EXPECT_EQ(result.kind, NodeResultKind::Error);
    EXPECT_EQ(result.id, 0);
    EXPECT_EQ(node.GetErrorMessage(), "broken");
    node.mode = StepNode::Mode::Exit;
    // The second Enter succeeds and must wipe "broken" itself, since nothing else resets the
    // message here. Its id is the exec output to follow next.
    node.Enter(result, 0, false);
    EXPECT_EQ(result.kind, NodeResultKind::Finished);
    EXPECT_EQ(result.id, Pin(node, "Output"));
    EXPECT_EQ(node.GetErrorMessage(), "");
}

TEST_F(NodeBaseTest, TypedReadsThroughTheGraph)
{
    ScriptTest::PureAddNode& add = Add<ScriptTest::PureAddNode>();
    ScriptTest::IntSourceNode& ints = Add<ScriptTest::IntSourceNode>();
    ScriptTest::PureAddNode& reader = Add<ScriptTest::PureAddNode>();
    ScriptTest::WildcardNode& wild = Add<ScriptTest::WildcardNode>();

    // Unlinked: the pin's own value.
    *reader.GetPinByName("A").GetValue().As<float>() = 4.5f;
    float value = 0.0f;
    EXPECT_TRUE(reader.ReadPin("A", value));
    EXPECT_EQ(value, 4.5f);

    // Linked to a pure node: it runs on every read.
    *add.GetPinByName("A").GetValue().As<float>() = 1.0f;
    *add.GetPinByName("B").GetValue().As<float>() = 2.0f;
    ASSERT_TRUE(Link(add, "Result", reader, "A"));
    EXPECT_TRUE(reader.ReadPin("A", value));
    EXPECT_EQ(value, 3.0f);
    *add.GetPinByName("B").GetValue().As<float>() = 5.0f;
    EXPECT_TRUE(reader.ReadPinValue(reader.GetPinByName("A"), value));
    EXPECT_EQ(value, 6.0f);
    // One execution per read, with no cached result: 1 + 2 gave 3, and after B changed, 1 + 5 gave
    // 6.
    EXPECT_EQ(add.executions, 2);

    // A failing source: the read fails with the reader's message.
    add.failNext = true;
    value = -1.0f;
    EXPECT_FALSE(reader.ReadPin("A", value));
    // The preset -1 survives, so callers can keep a default in the variable across a failed read.
    EXPECT_EQ(value, -1.0f);
    EXPECT_EQ(reader.GetErrorMessage(), "Failed to read pin value!");
    EXPECT_EQ(graph.GetPinValue(Pin(reader, "A")), nullptr);

    // Wrong type through an edge, and an unknown name.
    ASSERT_TRUE(editor.SetPinType(Pin(wild, "A"), typeid(std::int32_t)));
    ASSERT_TRUE(Link(ints, "Value", wild, "A"));
    reader.SetErrorMessage("");
    EXPECT_FALSE(reader.ReadPin("NoSuchPin", value));
    EXPECT_EQ(reader.GetErrorMessage(), "Failed to read pin value!");
    wild.SetErrorMessage("");
    // The source delivers an int32 and the read asks for a float. There is no conversion, so it
    // fails, while the int32 read below succeeds.
    EXPECT_FALSE(wild.ReadPin("A", value));
    EXPECT_EQ(wild.GetErrorMessage(), "Failed to read pin value!");
    std::int32_t integer = -1;
    EXPECT_TRUE(wild.ReadPin("A", integer));
    EXPECT_EQ(integer, 0);

    // ReadPinValue on an unlinked pin of another type fails without a message.
    reader.SetErrorMessage("");
    EXPECT_FALSE(reader.ReadPinValue(reader.GetPinByName("B"), integer));
    EXPECT_EQ(reader.GetErrorMessage(), "");
}

TEST_F(NodeBaseTest, TypedWrites)
{
    ScriptTest::PureAddNode& add = Add<ScriptTest::PureAddNode>();
    EXPECT_TRUE(add.WritePin("Result", 2.0f));
    EXPECT_EQ(*add.GetPinByName("Result").GetValue().As<float>(), 2.0f);
    // An int32 is not converted for a float pin: the write is refused and 2.0 stays.
    EXPECT_FALSE(add.WritePin("Result", std::int32_t{3}));
    EXPECT_EQ(*add.GetPinByName("Result").GetValue().As<float>(), 2.0f);
    EXPECT_FALSE(add.WritePin("Missing", 1.0f));
}

TEST_F(NodeBaseTest, RenameOntoATakenNameKeepsTheOtherPinsEntry)
{
    StepNode& node = Add<StepNode>();
    const std::int32_t output = Pin(node, "Output");
    const std::int32_t done = Pin(node, "Done");
    // Two pins now carry the name "Output". Lookup by name keeps finding the first, and the
    // renamed pin can only be reached by its id.
    node.RenamePin(done, "Output");
    EXPECT_EQ(node.GetPinByName("Output").GetId(), output);
    EXPECT_FALSE(node.HasPin("Done"));
    EXPECT_EQ(node.GetPin(done).GetName(), "Output");
    // Unknown ids are ignored by both calls, without throwing and without creating a name entry.
    node.RenamePin(999999, "Ignored");
    node.RemovePin(999999);
    EXPECT_FALSE(node.HasPin("Ignored"));
}
}  // namespace
