/*
 * Runs the arithmetic, comparison and random-number script nodes and checks both the outcome of
 * the run and the value left on the result pin. Nodes are made by registered name through
 * NodeFixture. Wildcard pins are given a type first, because a typed write to a pin of another
 * type throws, then inputs go straight into the pins' own values and the node is executed. The
 * random node is sampled hundreds of times, once through a fired event and once by direct
 * execution, because a single draw proves little about its range.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "NodeTestSupport.h"
#include "engine/script/ScriptValueTypes.h"
#include "engine/script/TestEventNode.h"

namespace
{
using ScriptTest::NodeFixture;
// Compares unequal to everything, itself included, so a result that should be NaN has to be tested
// with std::isnan.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

struct FloatCase
{
    const char* node;
    // Pin name and value. A pin that is not listed keeps the value the node was made with.
    std::vector<std::pair<const char*, float>> inputs;
    float expected;  // NaN: the result must be NaN
    // An empty text means the run must finish. Otherwise the run must fail with exactly this
    // message, and `expected` is still checked.
    const char* error = "";
};

// gtest builds a new fixture object for each row, so each row gets its own graph and no pin value
// carries over from the row before.
class FloatNodes : public ::testing::TestWithParam<FloatCase>, public NodeFixture
{
};

TEST_P(FloatNodes, ComputeTheirResult)
{
    const FloatCase& c = GetParam();
    ScriptGraphNode& node = Make(c.node);
    for (const auto& [pin, value] : c.inputs)
    {
        Set(node, pin, value);
    }
    const NodeResult result = RunPure(node);
    if (*c.error != '\0')
    {
        EXPECT_EQ(result.kind, NodeResultKind::Error);
        EXPECT_EQ(node.GetErrorMessage(), c.error);
    }
    else
    {
        EXPECT_EQ(result.kind, NodeResultKind::Finished);
        // No exec output is chosen by these nodes, so a successful run leaves the id at 0.
        EXPECT_EQ(result.id, 0);
    }
    // Read after failed runs too: a rejected division must leave 0 in Result, not a stale or
    // infinite quotient.
    const float value = Get<float>(node, "Result");
    if (std::isnan(c.expected))
    {
        EXPECT_TRUE(std::isnan(value)) << value;
    }
    else
    {
        EXPECT_FLOAT_EQ(value, c.expected);
        // EXPECT_FLOAT_EQ takes -0 and +0 as equal, so the sign needs its own check. MathAbs of
        // -0.0f must give +0, and a cosine that should be zero must not come out as negative zero.
        EXPECT_EQ(std::signbit(value), std::signbit(c.expected));
    }
}

// Division rejects tiny divisors of either sign: 1e-8 and -1e-7 fail, while 1 / 2e-7 gives
// 5000000. Max and Min yield B whenever the comparison is false, which makes NaN order-dependent:
// Max(0, NaN) is NaN but Max(NaN, 0) is 0. The zero rows for sine and cosine need an exact 0,
// since four units in the last place around zero is far less than the rounding error of about 4e-8
// in a float cosine of pi/2. ScalarLerp does not clamp Alpha: 10 + (20 - 10) * 2 is 30.
INSTANTIATE_TEST_SUITE_P(
    Table, FloatNodes,
    ::testing::Values(
        FloatCase{"MathSub", {{"A", 5.0f}, {"B", 3.5f}}, 1.5f},
        FloatCase{"MathDiv", {{"A", 1.0f}, {"B", 2e-7f}}, 5000000.0f},
        FloatCase{"MathDiv", {{"A", 1.0f}, {"B", 1e-8f}}, 0.0f, "Division with zero is not allowed!"},
        FloatCase{"MathDiv", {{"A", 3.0f}, {"B", -1e-7f}}, 0.0f, "Division with zero is not allowed!"},
        FloatCase{"MathAbs", {{"A", -0.0f}}, 0.0f}, FloatCase{"MathAbs", {{"A", -2.5f}}, 2.5f},
        FloatCase{"MathMax", {{"A", 0.0f}, {"B", nan}}, nan},
        FloatCase{"MathMax", {{"A", nan}, {"B", 0.0f}}, 0.0f},
        FloatCase{"MathMax", {{"A", 3.0f}, {"B", 2.0f}}, 3.0f},
        FloatCase{"MathMin", {{"A", 3.0f}, {"B", 2.0f}}, 2.0f},
        FloatCase{"MathMin", {{"A", 0.0f}, {"B", nan}}, nan}, FloatCase{"MathCos", {{"A", 1.5707964f}}, 0.0f},
        FloatCase{"MathCos", {{"A", 3.1415927f}}, -1.0f}, FloatCase{"MathSin", {{"A", 0.5f}}, std::sin(0.5f)},
        FloatCase{"MathSinDeg", {{"A", 180.0f}}, 0.0f}, FloatCase{"MathSinDeg", {{"A", 90.0f}}, 1.0f},
        FloatCase{"MathCosDeg", {{"A", 90.0f}}, 0.0f},
        FloatCase{"MathAtan2", {{"X", -1.0f}, {"Y", 0.0f}}, 3.1415927f},
        FloatCase{"MathAtan2Deg", {{"X", 0.0f}, {"Y", 1.0f}}, 90.0f},
        FloatCase{"ScalarLerp", {{"A", 10.0f}, {"B", 20.0f}, {"Alpha", 0.5f}}, 15.0f},
        FloatCase{"ScalarLerp", {{"A", 10.0f}, {"B", 20.0f}, {"Alpha", 2.0f}}, 30.0f},
        FloatCase{"ScalarLerp", {{"A", 10.0f}, {"B", 20.0f}, {"Alpha", -1.0f}}, 0.0f},
        FloatCase{"ScalarLerp", {{"A", 10.0f}, {"B", 20.0f}, {"Alpha", 1.0f}}, 20.0f},
        FloatCase{"ScalarLerp", {{"A", -4.0f}, {"B", 4.0f}, {"Alpha", 0.25f}}, -2.0f},
        FloatCase{"ScalarLerp", {{"A", 1.0f}, {"B", 2.0f}, {"Alpha", nan}}, nan}));

// A plain TEST that builds its own NodeFixture. The table above is registered as Table/FloatNodes,
// so the two suites do not clash.
TEST(FloatNodes, DivReportsSuccess)
{
    NodeFixture f;
    ScriptGraphNode& div = f.Make("MathDiv");
    f.Set(div, "A", 1.0f);
    f.Set(div, "B", 4.0f);
    EXPECT_EQ(f.RunPure(div).kind, NodeResultKind::Finished);
    EXPECT_TRUE(f.Get<bool>(div, "Success"));
    // The same node runs again, so a Success left over from the first run would still read true if
    // the failure did not write it.
    f.Set(div, "B", 0.0f);
    EXPECT_EQ(f.RunPure(div).kind, NodeResultKind::Error);
    EXPECT_FALSE(f.Get<bool>(div, "Success"));
}

TEST(FloatNodes, AnUnreadableInputFailsTheNode)
{
    NodeFixture f;
    ScriptGraphNode& sub = f.Make("MathSub");
    auto& source = f.Add<ScriptTest::PureAddNode>();
    source.failNext = true;
    // Reading B now executes the source, which has been told to fail, so the error reaches MathSub
    // through its input and not through its own arithmetic.
    ASSERT_TRUE(f.Link(source, "Result", sub, "B"));
    EXPECT_EQ(f.RunPure(sub).kind, NodeResultKind::Error);
    EXPECT_EQ(sub.GetErrorMessage(), "Failed to read input data!");
}

TEST(ArithmeticNodes, WildcardsTakeOneTypeFromTheAllowedSet)
{
    NodeFixture f;
    ScriptGraphNode& add = f.Make("MathAdd");
    // Run before any pin has a type, so there is no addition to choose.
    EXPECT_EQ(f.RunPure(add).kind, NodeResultKind::Error);
    EXPECT_EQ(add.GetErrorMessage(), "Unresolved wildcard type");
    EXPECT_FALSE(f.Type<ScriptTypes::Vector3>(add, "A"));
    // Typing A alone is enough: B and Result must then hold floats too, both starting at 0.
    ASSERT_TRUE(f.Type<float>(add, "A"));
    EXPECT_EQ(f.Get<float>(add, "B"), 0.0f);
    EXPECT_EQ(f.Get<float>(add, "Result"), 0.0f);
    f.Set(add, "A", 1.5f);
    f.Set(add, "B", 2.0f);
    EXPECT_EQ(f.RunPure(add).kind, NodeResultKind::Finished);
    EXPECT_EQ(f.Get<float>(add, "Result"), 3.5f);
}

struct IntCase
{
    const char* node;
    std::int32_t a;
    std::int32_t b;
    std::int32_t expected;
};

// Results keep the low 32 bits: 65536 * 65536 is 2^32, which leaves 0, and INT_MAX * 2 is 2^32 -
// 2, which reads as -2. Signed overflow is undefined in C++, so plain int arithmetic in the nodes
// could not promise these values.
TEST(ArithmeticNodes, IntegerAddAndMulWrapAround)
{
    for (const IntCase& c : {IntCase{"MathAdd", INT_MAX, 1, INT_MIN}, IntCase{"MathAdd", -7, 3, -4},
                             IntCase{"MathMul", -3, 5, -15}, IntCase{"MathMul", 65536, 65536, 0},
                             IntCase{"MathMul", INT_MAX, 2, -2}})
    {
        NodeFixture f;
        ScriptGraphNode& node = f.Make(c.node);
        ASSERT_TRUE(f.Type<std::int32_t>(node, "B"));
        f.Set(node, "A", c.a);
        f.Set(node, "B", c.b);
        EXPECT_EQ(f.RunPure(node).kind, NodeResultKind::Finished) << c.node;
        EXPECT_EQ(f.Get<std::int32_t>(node, "Result"), c.expected) << c.node << " " << c.a << " " << c.b;
    }
}

TEST(ArithmeticNodes, MulMultipliesFloats)
{
    NodeFixture f;
    ScriptGraphNode& mul = f.Make("MathMul");
    // The type is given through the output this time and must spread back to A and B, or the
    // writes below would throw.
    ASSERT_TRUE(f.Type<float>(mul, "Result"));
    f.Set(mul, "A", 3.0f);
    f.Set(mul, "B", -2.5f);
    EXPECT_EQ(f.RunPure(mul).kind, NodeResultKind::Finished);
    EXPECT_EQ(f.Get<float>(mul, "Result"), -7.5f);
}

struct CompareCase
{
    const char* name;
    // Must type the pins before storing values, since Set throws on a pin of another type.
    std::function<void(NodeFixture&, ScriptGraphNode&)> setUp;
    bool greater;
    bool less;
};

TEST(ComparisonNodes, CompareNumbersBooleansAndVectorLengths)
{
    const std::vector<CompareCase> cases = {
        {"vectors by squared length",
         [](NodeFixture& f, ScriptGraphNode& n)
         {
             ASSERT_TRUE(f.Type<ScriptTypes::Vector3>(n, "A"));
             // Squared lengths are 9 and 16, so A is less although its x is the larger one.
             f.Set(n, "A", ScriptTypes::Vector3(3, 0, 0));
             f.Set(n, "B", ScriptTypes::Vector3(0, 0, -4));
         },
         false, true},
        {"vector4",
         [](NodeFixture& f, ScriptGraphNode& n)
         {
             ASSERT_TRUE(f.Type<ScriptTypes::Vector4>(n, "A"));
             // Squared lengths are 4 and 3. A has only w set, so leaving w out would turn the
             // result round.
             f.Set(n, "A", ScriptTypes::Vector4(0, 0, 0, 2));
             f.Set(n, "B", ScriptTypes::Vector4(1, 1, 1, 0));
         },
         true, false},
        {"NaN",
         [](NodeFixture& f, ScriptGraphNode& n)
         {
             ASSERT_TRUE(f.Type<float>(n, "A"));
             // Every ordered comparison with NaN is false, so neither node may report true. One
             // node computed as the negation of the other would fail here.
             f.Set(n, "A", nan);
             f.Set(n, "B", 1.0f);
         },
         false, false},
        {"integers",
         [](NodeFixture& f, ScriptGraphNode& n)
         {
             ASSERT_TRUE(f.Type<std::int32_t>(n, "A"));
             f.Set(n, "A", 2);
             f.Set(n, "B", 1);
         },
         true, false},
        {"booleans",
         [](NodeFixture& f, ScriptGraphNode& n)
         {
             ASSERT_TRUE(f.Type<bool>(n, "B"));
             f.Set(n, "A", false);
             f.Set(n, "B", true);
         },
         false, true},
    };
    for (const CompareCase& c : cases)
    {
        for (const char* name : {"GreatherThen", "LessThen"})
        {
            NodeFixture f;
            ScriptGraphNode& node = f.Make(name);
            c.setUp(f, node);
            EXPECT_EQ(f.RunPure(node).kind, NodeResultKind::Finished);
            EXPECT_EQ(f.Get<bool>(node, "Result"),
                      std::string_view(name) == "GreatherThen" ? c.greater : c.less)
                << c.name << " " << name;
        }
    }
}

TEST(ComparisonNodes, UntypedOrMismatchedPinsFail)
{
    NodeFixture f;
    ScriptGraphNode& node = f.Make("GreatherThen");
    EXPECT_EQ(node.GetTitle(), ">");
    // Sets the type on the pin itself instead of through the editor, so it does not spread and B
    // stays untyped.
    node.GetPinByName("A").SetValueType(typeid(float));
    EXPECT_EQ(f.RunPure(node).kind, NodeResultKind::Error);
    EXPECT_EQ(node.GetErrorMessage(), "B has no type (unconnected wildcard)");
    // The untyped side is now A, and this is reported as a mismatch instead of an absent type.
    node.GetPinByName("A").SetValueType(typeid(std::nullptr_t));
    node.GetPinByName("B").SetValueType(typeid(float));
    EXPECT_EQ(f.RunPure(node).kind, NodeResultKind::Error);
    EXPECT_EQ(node.GetErrorMessage(), "A and B must have the same type");
}

TEST(RandomNumberNode, DrawsWithinItsRange)
{
    NodeFixture f;
    auto& event = f.Add<TestEventNode>();
    ASSERT_TRUE(f.editor.RegisterEntryPoint(event, ""));
    ScriptGraphNode& random = f.Make("RandomNumber");
    ASSERT_TRUE(f.Link(event, "Output", random, "Input"));
    ASSERT_TRUE(f.Type<std::int32_t>(random, "Value"));

    struct Range
    {
        float minimum;
        float maximum;
        std::set<std::int32_t> allowed;  // empty: anything but `excluded`
        std::int32_t excluded;
    };
    // Integer draws truncate the bounds and include both: 1.9 to 3.9 gives 1, 2 and 3, and 5 to 5
    // gives 5 alone. With the bounds reversed, 5 to 3, the value between them must never appear.
    for (const Range& r :
         {Range{1.9f, 3.9f, {1, 2, 3}, 0}, Range{5.0f, 5.0f, {5}, 0}, Range{5.0f, 3.0f, {}, 4}})
    {
        f.Set(random, "Min", r.minimum);
        f.Set(random, "Max", r.maximum);
        std::set<std::int32_t> seen;
        for (int i = 0; i < 300; ++i)
        {
            // Firing the event runs the linked random node, which stores a fresh draw in Value.
            ASSERT_TRUE(f.graph.CallEntryPoint("TestEvent", nullptr));
            seen.insert(f.Get<std::int32_t>(random, "Value"));
        }
        if (r.allowed.empty())
        {
            EXPECT_FALSE(seen.contains(r.excluded));
            // Over 100 distinct values in 300 draws shows that a reversed range spreads widely and
            // does not collapse to a bound.
            EXPECT_GT(seen.size(), 100u);
        }
        else
        {
            // Equality also demands that each allowed value was seen. With three equally likely
            // values, 300 draws miss one with negligible probability.
            EXPECT_EQ(seen, r.allowed) << r.minimum << ".." << r.maximum;
        }
    }
}

TEST(RandomNumberNode, DrawsFloatsInTheHalfOpenRange)
{
    NodeFixture f;
    ScriptGraphNode& random = f.Make("RandomNumber");
    ASSERT_TRUE(f.Type<float>(random, "Value"));
    f.Set(random, "Min", 2.0f);
    f.Set(random, "Max", 4.0f);
    // Both start outside the range on the far side, so the first draw replaces them.
    float lowest = 10.0f;
    float highest = 0.0f;
    for (int i = 0; i < 500; ++i)
    {
        NodeResult result;
        random.Execute(result, 0, false);
        ASSERT_EQ(result.kind, NodeResultKind::Finished);
        const float value = f.Get<float>(random, "Value");
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    EXPECT_GE(lowest, 2.0f);
    EXPECT_LT(highest, 4.0f);
    // Each outer 0.1 is 5% of the range, so 500 even draws miss one end with a chance of about
    // 7e-12.
    EXPECT_LT(lowest, 2.1f);
    EXPECT_GT(highest, 3.9f);
}
}  // namespace
