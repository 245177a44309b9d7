/*
 * Runs vector, string and utility nodes in small graphs and compares their output pins with values
 * worked out by hand. Most vector tests follow one order: make the node by name, give one wildcard
 * pin a concrete type, set the inputs, run the node and read the result. Inputs left unset keep
 * their default value, which several cases rely on. Where a node is linked to others, running the
 * last one pulls the values it needs from those before it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "NodeTestSupport.h"
#include "engine/script/ScriptValueTypes.h"
#include "engine/script/TestEventNode.h"
#include "tests/support/EstimateBounds.h"

namespace
{
using ScriptTest::NodeFixture;
using V2 = ScriptTypes::Vector2;
using V3 = ScriptTypes::Vector3;
using V4 = ScriptTypes::Vector4;

// The format node's input pin i. Appended rather than written "S" + text: GCC 12 at -O3 takes that
// concatenation for overlapping copies (-Wrestrict).
std::string FormatPin(std::size_t i)
{
    // For i = 3 the result is \"S3\".
    std::string name = "S";
    name += std::to_string(i);
    return name;
}
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// NaN never compares equal, not even to itself, so an expected NaN is checked with isnan and the
// other components with the usual float tolerance.
void ExpectVector(const V2& actual, const V2& expected)
{
    for (auto [a, e] : {std::pair{actual.x, expected.x}, std::pair{actual.y, expected.y}})
    {
        if (std::isnan(e))
        {
            EXPECT_TRUE(std::isnan(a));
        }
        else
        {
            EXPECT_FLOAT_EQ(a, e);
        }
    }
}

// Typing one wildcard pin gives the linked pins the same type, whichever pin is chosen: the first
// three nodes are typed through A, Result and B in turn.
TEST(VectorNodes, ComponentOperationsOverThreeWidths)
{
    NodeFixture f;
    ScriptGraphNode& add = f.Make("VectorAdd");
    ASSERT_TRUE(f.Type<V3>(add, "A"));
    f.Set(add, "A", V3(1, 2, 3));
    f.Set(add, "B", V3(4, 5, 6));
    ASSERT_EQ(f.RunPure(add).kind, NodeResultKind::Finished);
    EXPECT_EQ(f.Get<V3>(add, "Result"), V3(5, 7, 9));

    ScriptGraphNode& sub = f.Make("VectorSub");
    ASSERT_TRUE(f.Type<V2>(sub, "Result"));
    f.Set(sub, "A", V2(1, 2));
    f.Set(sub, "B", V2(4, 8));
    ASSERT_EQ(f.RunPure(sub).kind, NodeResultKind::Finished);
    // 1 - 4 = -3 and 2 - 8 = -6.
    ExpectVector(f.Get<V2>(sub, "Result"), V2(-3, -6));

    ScriptGraphNode& mul = f.Make("VectorMul");
    ASSERT_TRUE(f.Type<V4>(mul, "B"));
    f.Set(mul, "A", V4(1, 2, 3, 4));
    f.Set(mul, "B", V4(2, 2, 2, -1));
    ASSERT_EQ(f.RunPure(mul).kind, NodeResultKind::Finished);
    EXPECT_EQ(f.Get<V4>(mul, "Result").w, -4.0f);

    // Here the vector type spreads from A to Result only, while B stays a float.
    ScriptGraphNode& scalar = f.Make("VectorMulScalar");
    ASSERT_TRUE(f.Type<V4>(scalar, "A"));
    EXPECT_TRUE(scalar.GetPinByName("Result").GetValue().Is<V4>());
    EXPECT_TRUE(scalar.GetPinByName("B").GetValue().Is<float>());
    f.Set(scalar, "A", V4(1, 2, 3, 4));
    f.Set(scalar, "B", 0.5f);
    ASSERT_EQ(f.RunPure(scalar).kind, NodeResultKind::Finished);
    EXPECT_EQ(f.Get<V4>(scalar, "Result").z, 1.5f);
}

TEST(VectorNodes, MismatchedOrUntypedPinsFail)
{
    NodeFixture f;
    ScriptGraphNode& add = f.Make("VectorAdd");
    EXPECT_EQ(f.RunPure(add).kind, NodeResultKind::Error);
    EXPECT_EQ(add.GetErrorMessage(), "Unresolved wildcard type");
    ASSERT_TRUE(f.Type<V3>(add, "A"));
    // Set on the pin itself, which leaves A as a three-component vector and B as a two-component
    // one. The node then has to notice the mismatch when it runs.
    add.GetPinByName("B").SetValueType(typeid(V2));
    EXPECT_EQ(f.RunPure(add).kind, NodeResultKind::Error);
    EXPECT_EQ(add.GetErrorMessage(), "A, B and Result must have the same type");
}

TEST(VectorNodes, DotLengthAndNormalize)
{
    NodeFixture f;
    ScriptGraphNode& dot = f.Make("VectorDot");
    ASSERT_TRUE(f.Type<V3>(dot, "A"));
    f.Set(dot, "A", V3(1, 2, 3));
    f.Set(dot, "B", V3(4, 5, 6));
    ASSERT_EQ(f.RunPure(dot).kind, NodeResultKind::Finished);
    // 1*4 + 2*5 + 3*6 = 4 + 10 + 18 = 32.
    EXPECT_EQ(f.Get<float>(dot, "Result"), 32.0f);

    ScriptGraphNode& length2 = f.Make("VectorLength");
    ASSERT_TRUE(f.Type<V2>(length2, "A"));
    f.Set(length2, "A", V2(3, 4));
    ASSERT_EQ(f.RunPure(length2).kind, NodeResultKind::Finished);
    // The two-component length of (3, 4) is the root of 9 + 16, exactly 5, so no tolerance is
    // needed here.
    EXPECT_EQ(f.Get<float>(length2, "Result"), 5.0f);

    ScriptGraphNode& length3 = f.Make("VectorLength");
    ASSERT_TRUE(f.Type<V3>(length3, "A"));
    f.Set(length3, "A", V3(3, 4, 0));
    ASSERT_EQ(f.RunPure(length3).kind, NodeResultKind::Finished);
    // Three components: the squared length times its bare reciprocal-square-root estimate.
    EXPECT_NEAR(f.Get<float>(length3, "Result"), 5.0f, 5.0f * EstimateBounds::kFastLength);

    struct NormalizeCase
    {
        V2 input;
        V2 expected;
    };
    // (0, 3) has length 3 and becomes (0, 1). The zero vector has length 0, and at this width the
    // result is NaN in both components, not zero.
    for (const NormalizeCase& c : {NormalizeCase{V2(0, 3), V2(0, 1)}, NormalizeCase{V2(0, 0), V2(nan, nan)}})
    {
        ScriptGraphNode& normalize = f.Make("VectorNormalize");
        ASSERT_TRUE(f.Type<V2>(normalize, "A"));
        f.Set(normalize, "A", c.input);
        ASSERT_EQ(f.RunPure(normalize).kind, NodeResultKind::Finished);
        ExpectVector(f.Get<V2>(normalize, "Result"), c.expected);
    }
    // A is not set before the first run, so it is the zero vector. Unlike the two-component case,
    // three components give zero here and not NaN.
    ScriptGraphNode& normalize3 = f.Make("VectorNormalize");
    ASSERT_TRUE(f.Type<V3>(normalize3, "A"));
    ASSERT_EQ(f.RunPure(normalize3).kind, NodeResultKind::Finished);
    EXPECT_EQ(f.Get<V3>(normalize3, "Result"), V3(0, 0, 0));
    // The same node runs again with a new input and must not return its earlier result. (0, 0, -2)
    // has length 2, so z becomes about -1.
    f.Set(normalize3, "A", V3(0, 0, -2));
    ASSERT_EQ(f.RunPure(normalize3).kind, NodeResultKind::Finished);
    // The estimate refined by one Newton step.
    EXPECT_NEAR(f.Get<V3>(normalize3, "Result").z, -1.0f, EstimateBounds::kNormalised);
}

// A keeps its default (0, 0) and B is (4, 8), so alpha 0.25 gives (1, 2). Alpha 2 is held to 1 and
// gives B, -1 is held to 0 and gives A, and a NaN alpha passes the clamp and makes both components
// NaN.
TEST(VectorNodes, LerpClampsAlpha)
{
    struct LerpCase
    {
        float alpha;
        V2 expected;
    };
    for (const LerpCase& c : {LerpCase{0.25f, V2(1, 2)}, LerpCase{2.0f, V2(4, 8)}, LerpCase{-1.0f, V2(0, 0)},
                              LerpCase{nan, V2(nan, nan)}})
    {
        NodeFixture f;
        ScriptGraphNode& lerp = f.Make("VectorLerp");
        ASSERT_TRUE(f.Type<V2>(lerp, "A"));
        f.Set(lerp, "B", V2(4, 8));
        f.Set(lerp, "Alpha", c.alpha);
        ASSERT_EQ(f.RunPure(lerp).kind, NodeResultKind::Finished);
        ExpectVector(f.Get<V2>(lerp, "Result"), c.expected);
    }
}

TEST(VectorNodes, CrossBreakMakeAndText)
{
    NodeFixture f;
    // No type is given here: the pins of this node take three-component vectors from the start.
    // The x axis crossed with the y axis gives the z axis.
    ScriptGraphNode& cross = f.Make("VectorCross");
    f.Set(cross, "A", V3(1, 0, 0));
    f.Set(cross, "B", V3(0, 1, 0));
    ASSERT_EQ(f.RunPure(cross).kind, NodeResultKind::Finished);
    EXPECT_EQ(f.Get<V3>(cross, "Result"), V3(0, 0, 1));

    ScriptGraphNode& make = f.Make("Vec3Make");
    ScriptGraphNode& split = f.Make("Vec3Break");
    ASSERT_TRUE(f.Link(make, "Vector Out", split, "Value"));
    f.Set(make, "X", 1.0f);
    f.Set(make, "Y", -2.0f);
    f.Set(make, "Z", 3.5f);
    // Only the break node is run; it pulls the vector from the linked make node, whose inputs were
    // set above.
    ASSERT_EQ(f.RunPure(split).kind, NodeResultKind::Finished);
    EXPECT_EQ(f.Get<float>(split, "X"), 1.0f);
    EXPECT_EQ(f.Get<float>(split, "Y"), -2.0f);
    EXPECT_EQ(f.Get<float>(split, "Z"), 3.5f);

    ScriptGraphNode& text = f.Make("VectorToString");
    ASSERT_TRUE(f.Type<V3>(text, "A"));
    // Components are written with three decimals, so 0.0004 shows as 0.000.
    f.Set(text, "A", V3(1, -2.5f, 0.0004f));
    ASSERT_EQ(f.RunPure(text).kind, NodeResultKind::Finished);
    EXPECT_EQ(f.Get<std::string>(text, "String"), "{1.000; -2.500; 0.000}");
    // A node that has already run can be typed again; the text then has two components.
    ASSERT_TRUE(f.Type<V2>(text, "A"));
    f.Set(text, "A", V2(1, 2.5f));
    ASSERT_EQ(f.RunPure(text).kind, NodeResultKind::Finished);
    EXPECT_EQ(f.Get<std::string>(text, "String"), "{1.000; 2.500}");
}

// Floats are written without trailing zeros and switch to an exponent when large: 100 stays
// \"100\", while 1e10 becomes \"1e+10\".
TEST(StringNodes, NumbersAsText)
{
    struct FloatText
    {
        float value;
        const char* text;
    };
    NodeFixture f;
    ScriptGraphNode& floatText = f.Make("FloatToString");
    for (const FloatText& c :
         {FloatText{0.1f, "0.1"}, FloatText{100.0f, "100"}, FloatText{1e10f, "1e+10"},
          FloatText{-std::numeric_limits<float>::infinity(), "-inf"}, FloatText{nan, "nan"}})
    {
        f.Set(floatText, "Float", c.value);
        ASSERT_EQ(f.RunPure(floatText).kind, NodeResultKind::Finished);
        EXPECT_EQ(f.Get<std::string>(floatText, "String"), c.text);
    }
    ScriptGraphNode& intText = f.Make("IntToString");
    f.Set(intText, "Int", -42);
    ASSERT_EQ(f.RunPure(intText).kind, NodeResultKind::Finished);
    EXPECT_EQ(f.Get<std::string>(intText, "String"), "-42");
}

// Each input is one pass over the text, in pin order. Text put in by a pass is not searched again
// by that pass, but later passes do see it.
TEST(StringNodes, FormatReplacesPlaceholdersOncePerPass)
{
    struct FormatCase
    {
        std::string format;
        std::vector<std::string> parts;
        std::string expected;
    };
    // In the second case pass 0 turns \"{0}\" into \"{1}\" and pass 1 turns that into \"x\"; in
    // the third, the inserted \"{0}\" stays as it is. \"{6}\" has no input pin, and \"{0:x}\" and
    // \"{}\" are not exact placeholders, so they remain. An empty format joins the inputs instead:
    // \"a\", \"b\", \"\" and \"d\" give \"abd\".
    const std::vector<FormatCase> cases = {
        {"{0} and {0}, {1}{6}", {"a", "b"}, "a and a, b{6}"},
        {"{0}", {"{1}", "x"}, "x"},
        {"{0}{0}", {"{0}"}, "{0}{0}"},
        {"", {"a", "b", "", "d"}, "abd"},
        {"{0:x} {} {5}", {"q", "", "", "", "", "z"}, "{0:x} {} z"},
    };
    for (const FormatCase& c : cases)
    {
        NodeFixture f;
        ScriptGraphNode& format = f.Make("FormatString");
        f.Set(format, "Format", c.format);
        for (std::size_t i = 0; i < c.parts.size(); ++i)
        {
            f.Set(format, FormatPin(i), c.parts[i]);
        }
        ASSERT_EQ(f.RunPure(format).kind, NodeResultKind::Finished);
        EXPECT_EQ(f.Get<std::string>(format, "Result"), c.expected) << c.format;
    }
}

TEST(StringNodes, FormatFailsOnlyWhenNoInputCanBeRead)
{
    NodeFixture f;
    ScriptGraphNode& format = f.Make("FormatString");
    // All six inputs must be fed by a failing chain, because a single readable one, even an
    // unlinked pin holding empty text, would let the node succeed.
    for (int i = 0; i < 6; ++i)
    {
        // A division by zero fails on every read, so the text fed by it cannot be read either.
        ScriptGraphNode& div = f.Make("MathDiv");
        ScriptGraphNode& text = f.Make("FloatToString");
        ASSERT_TRUE(f.Link(div, "Result", text, "Float"));
        ASSERT_TRUE(f.Link(text, "String", format, FormatPin(static_cast<std::size_t>(i))));
    }
    EXPECT_EQ(f.RunPure(format).kind, NodeResultKind::Error);
    EXPECT_EQ(format.GetErrorMessage(), "Failed to read any string pins");

    // B is unset and counts as empty text, so the result is just A.
    ScriptGraphNode& concat = f.Make("StringConcat");
    f.Set(concat, "A", std::string("ab"));
    ASSERT_EQ(f.RunPure(concat).kind, NodeResultKind::Finished);
    EXPECT_EQ(f.Get<std::string>(concat, "Result"), "ab");
}

// Control runs from the event through the redirect, clear and print nodes to a step that logs its
// label, so the logged \"after\" shows that each node passed it on.
TEST(UtilityNodes, ClearConsoleWritesAnEscapeAndRedirectPassesOn)
{
    NodeFixture f;
    ScriptTest::Log log;
    auto& event = f.Add<TestEventNode>();
    ASSERT_TRUE(f.editor.RegisterEntryPoint(event, ""));
    ScriptGraphNode& redirect = f.Make("RedirectNode");
    ScriptGraphNode& clear = f.Make("ClearConsole");
    ScriptGraphNode& print = f.Make("PrintString");
    auto& step = f.Add<ScriptTest::StepNode>();
    step.log = &log;
    step.label = "after";
    f.Set(print, "String", std::string("hello"));
    ASSERT_TRUE(f.Link(event, "Output", redirect, "Input"));
    ASSERT_TRUE(f.Link(redirect, "Output", clear, "Input"));
    ASSERT_TRUE(f.Link(clear, "Output", print, "Input"));
    ASSERT_TRUE(f.Link(print, "Output", step, "Input"));
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(f.graph.CallEntryPoint("TestEvent", nullptr));
    // The first sequence clears the terminal and the second moves the cursor to the top left. The
    // match is exact, so \"hello\" from the print node must not reach standard output.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\x1b[2J\x1b[H");
    EXPECT_EQ(log.entries, std::vector<std::string>{"after"});
}
}  // namespace
