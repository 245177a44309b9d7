/*
 * Tests script graph variables through the nodes that get and set them. The fixture binds one SET
 * and two GET nodes to a single float variable, so a value stored by running the graph shows up in
 * every GET node that runs afterwards. Further cases cover a failing input, the type check on
 * links and nodes that were never bound.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ScriptTestNodes.h"
#include "engine/script/SGNode_GetVariable.h"
#include "engine/script/SGNode_SetVariable.h"
#include "engine/script/TestEventNode.h"

namespace
{
using ScriptTest::GraphFixture;

// Event -> SET Speed -> sink reading GET Speed; the SET input is fed by a pure add node.
class VariablesTest : public ::testing::Test, public GraphFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(editor.AddVariable("Speed", typeid(float)));
        ScriptGraphVariable& speed = *graph.FindVariable("Speed");
        const float initial = 2.5f;
        // The default is loaded from raw bytes, here the four bytes of the float 2.5.
        std::vector<std::uint8_t> bytes(4);
        std::memcpy(bytes.data(), &initial, 4);
        speed.GetDefaultValue().LoadBytes(bytes);
        // Loading fills only the default; the reset brings the current value to it, so the first
        // read gives 2.5.
        speed.ResetToDefault();

        auto& event = Add<TestEventNode>();
        ASSERT_TRUE(editor.RegisterEntryPoint(event, ""));
        set = &Add<SGNode_SetVariable>();
        get = &Add<SGNode_GetVariable>();
        otherGet = &Add<SGNode_GetVariable>();
        sink = &Add<ScriptTest::FloatSinkNode>();
        source = &Add<ScriptTest::PureAddNode>();
        // Binding must come before linking: the pins \"Get Speed\" and \"Set Speed\" carry the
        // variable's name, while an unbound GET node has \"VAR-OUT\" instead.
        ASSERT_TRUE(editor.SetNodeVariable(set->GetId(), "Speed"));
        ASSERT_TRUE(editor.SetNodeVariable(get->GetId(), "Speed"));
        ASSERT_TRUE(editor.SetNodeVariable(otherGet->GetId(), "Speed"));
        ASSERT_TRUE(Link(event, "Output", *set, "Input"));
        ASSERT_TRUE(Link(*set, "Output", *sink, "Input"));
        ASSERT_TRUE(Link(*get, "Get Speed", *sink, "Value"));
        ASSERT_TRUE(Link(*source, "Result", *set, "Set Speed"));
    }
    // What a reader downstream would see: the GET node runs, then its output is read.
    static float Read(SGNode_GetVariable& node)
    {
        NodeResult result;
        node.Execute(result, 0, false);
        // Differs from the 2.5 and 5 the tests expect, so a read that leaves it untouched cannot
        // pass for a real one.
        float value = -1.0f;
        EXPECT_TRUE(node.ReadPinValue(node.GetPinByName("Get Speed"), value));
        return value;
    }

    SGNode_SetVariable* set = nullptr;
    SGNode_GetVariable* get = nullptr;
    SGNode_GetVariable* otherGet = nullptr;
    ScriptTest::FloatSinkNode* sink = nullptr;
    ScriptTest::PureAddNode* source = nullptr;
};

// Only A of the add node is set, so the sum is 5 + 0 = 5. SET stores it before the sink runs, and
// the GET node linked to nothing reads the same 5, so the value lives in the variable and not in a
// node.
TEST_F(VariablesTest, GetSeesWhatSetStoredUntilTheReset)
{
    EXPECT_EQ(get->GetTitle(), "");
    EXPECT_EQ(set->GetTitle(), "SET");
    EXPECT_EQ(Read(*get), 2.5f);
    *source->GetPinByName("A").GetValue().As<float>() = 5.0f;
    ASSERT_TRUE(graph.CallEntryPoint("TestEvent", nullptr));
    EXPECT_EQ(sink->read, 5.0f);
    EXPECT_EQ(Read(*otherGet), 5.0f);
    EXPECT_EQ(*set->GetPinByName("Get Speed").GetValue().As<float>(), 5.0f);
    // Clearing the latent handles also puts the variable back to its default, 2.5.
    graph.ClearLatentHandles();
    EXPECT_EQ(Read(*get), 2.5f);
}

// When its input cannot be read, SET records an error message, prints nothing, leaves 2.5 stored
// and still passes control on.
TEST_F(VariablesTest, AFailedReadKeepsTheVariableAndGoesOn)
{
    source->failNext = true;
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(graph.CallEntryPoint("TestEvent", nullptr));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(set->GetErrorMessage(), "Failed to read pin value!");
    EXPECT_EQ(sink->read, 2.5f);  // the sink after the SET still ran
}

// Once bound, the SET input counts as Float, so an Integer source is refused with a message naming
// both types.
TEST_F(VariablesTest, LinkRuleUsesTheVariablesType)
{
    auto& ints = Add<ScriptTest::IntSourceNode>();
    std::string message;
    EXPECT_FALSE(editor.CanLinkPins(Pin(ints, "Value"), Pin(*set, "Set Speed"), message));
    EXPECT_EQ(message, "Integer is not compatible with Float.");
    EXPECT_FALSE(get->HasPin("VAR-OUT"));
}

// The two nodes differ when unbound: GET finishes normally with an output of type Null, while SET
// ends in an error.
TEST_F(VariablesTest, UnboundNodes)
{
    auto& unboundGet = Add<SGNode_GetVariable>();
    auto& unboundSet = Add<SGNode_SetVariable>();
    NodeResult result;
    unboundGet.Execute(result, 0, false);
    EXPECT_EQ(result.kind, NodeResultKind::Finished);
    EXPECT_EQ(unboundGet.GetPinByName("VAR-OUT").GetValueType()->name, "Null");
    unboundSet.Enter(result, 0, false);
    EXPECT_EQ(result.kind, NodeResultKind::Error);
    EXPECT_EQ(unboundSet.GetErrorMessage(), "The variable node is not bound to a variable");
}
}  // namespace
