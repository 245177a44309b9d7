#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "NodeTestSupport.h"
#include "engine/script/PureNodeChains.h"
#include "engine/script/SGNode_Sequence.h"
#include "engine/script/SGNode_Timeline.h"
#include "engine/script/ScriptGraphCustomEvent.h"
#include "engine/script/ScriptValueTypes.h"

namespace
{
using Json = nlohmann::json;
using ScriptTest::NodeFixture;

std::vector<std::uint8_t> Bson(const Json& document)
{
    return Json::to_bson(document);
}

Json Bytes(float value)
{
    std::uint8_t raw[4];
    std::memcpy(raw, &value, 4);
    return Json::array({raw[0], raw[1], raw[2], raw[3]});
}

Json Node(int id, const char* type, Json extra = Json::object())
{
    Json node = {{"id", id}, {"type", type}, {"pos", {{"x", 10 * id}, {"y", 2.5}}}};
    node.update(extra);
    return node;
}

Json Edge(const char* fromPin, int fromNode, const char* toPin, int toNode)
{
    return {{"fromPin", fromPin}, {"fromNode", fromNode}, {"toPin", toPin}, {"toNode", toNode}};
}

ScriptGraphNode* FindByName(ScriptGraph& graph, std::string_view name)
{
    for (const auto& [id, node] : graph.GetNodes())
    {
        if (node->GetName() == name)
        {
            return node.get();
        }
    }
    return nullptr;
}

// Event -> SET Speed (fed by Add(GET Speed, 1.5)) -> Print; a graph that exercises variables, wildcard
// typing, pin values and edges.
Json SampleGraph()
{
    return {{"variables", {{{"name", "Speed"}, {"type", "Float"}, {"value", Bytes(2.5f)}}}},
            {"nodes",
             {Node(1, "TestEventNode"), Node(2, "INTERNAL_GenericGetVariable", {{"var", "Speed"}}),
              Node(3, "MathAdd",
                   {{"pins",
                     {{{"name", "A"}, {"dynamic", false}, {"datatype", "Float"}},
                      {{"name", "B"}, {"dynamic", false}, {"value", Bytes(1.5f)}},
                      {{"name", "Nope"}, {"dynamic", false}, {"value", Bytes(9.0f)}}}}}),
              Node(4, "INTERNAL_GenericSetVariable", {{"var", "Speed"}}), Node(5, "RedirectNode")}},
            {"edges",
             {Edge("Output", 1, "Input", 4), Edge("A", 3, "Get Speed", 2), Edge("Result", 3, "Set Speed", 4),
              Edge("Output", 4, "Input", 99), Edge("Output", 4, "Input", 5)}}};
}

TEST(GraphFile, ReadsVariablesNodesPinsAndEdges)
{
    NodeFixture f;
    ASSERT_TRUE(f.editor.LoadGraph(Bson(SampleGraph())));
    EXPECT_EQ(f.graph.GetNodes().size(), 5u);
    EXPECT_EQ(f.graph.GetEdges().size(), 4u);  // the edge to node 99 is skipped
    ScriptGraphNode* add = FindByName(f.graph, "Add");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->GetPosition().x, 30.0f);
    EXPECT_EQ(add->GetPosition().y, 2.5f);
    EXPECT_TRUE(add->GetPinByName("Result").GetValue().Is<float>());
    EXPECT_EQ(f.Get<float>(*add, "B"), 1.5f);

    ASSERT_TRUE(f.graph.CallEntryPoint("TestEvent", nullptr));
    EXPECT_EQ(*f.graph.FindVariable("Speed")->GetValue().As<float>(), 4.0f);
    ASSERT_TRUE(f.graph.CallEntryPoint("TestEvent", nullptr));
    EXPECT_EQ(*f.graph.FindVariable("Speed")->GetValue().As<float>(), 5.5f);

    // A second load replaces the graph and its variables.
    ASSERT_TRUE(f.editor.LoadGraph(Bson(SampleGraph())));
    EXPECT_EQ(f.graph.GetNodes().size(), 5u);
    EXPECT_EQ(*f.graph.FindVariable("Speed")->GetValue().As<float>(), 2.5f);
}

TEST(GraphFile, EdgeCasesOfTheReader)
{
    NodeFixture f;
    EXPECT_TRUE(f.editor.LoadGraph(Bson(Json::object())));
    EXPECT_TRUE(f.graph.GetNodes().empty());

    // A second "TicksEvent" cannot be created: false, and the first stays.
    EXPECT_FALSE(f.editor.LoadGraph(Bson({{"nodes", {Node(1, "TicksEvent"), Node(2, "TicksEvent")}}})));
    EXPECT_EQ(f.graph.GetNodes().size(), 1u);
    EXPECT_TRUE(f.graph.HasEntryPoint("TickEvent"));

    // Two custom events under one name: the second registration stops the reading.
    EXPECT_FALSE(f.editor.LoadGraph(Bson({{"nodes",
                                           {Node(1, "CustomEventNode", {{"evt", "Go"}}),
                                            Node(2, "INTERNAL_CustomEvent", {{"evt", "Go"}})}}})));

    // Without "evt" a custom event takes the empty name.
    EXPECT_TRUE(f.editor.LoadGraph(Bson({{"nodes", {Node(1, "CustomEventNode")}}})));
    EXPECT_TRUE(f.graph.HasEntryPoint(""));

    // A GET node naming no variable stays unbound; an edge to "VAR-OUT" still finds its pin.
    EXPECT_TRUE(f.editor.LoadGraph(
        Bson({{"nodes", {Node(1, "INTERNAL_GenericGetVariable", {{"var", "Missing"}})}}})));
    EXPECT_TRUE(f.graph.GetNodes().begin()->second->HasPin("VAR-OUT"));

    // Unregistered node and variable types, and a node type's name used as a value type.
    EXPECT_FALSE(f.editor.LoadGraph(Bson({{"nodes", {Node(1, "TickEvent")}}})));
    EXPECT_FALSE(f.editor.LoadGraph(
        Bson({{"variables", {{{"name", "V"}, {"type", "Branch"}, {"value", Json::array()}}}}})));
    EXPECT_TRUE(f.graph.GetVariables().empty());
}

TEST(GraphFile, DynamicPinsAndWildcardTypes)
{
    NodeFixture f;
    const Json document = {
        {"nodes",
         {Node(1, "Sequence",
               {{"pins",
                 {{{"name", "First"}, {"dynamic", true}, {"type", 1}, {"direction", 0}},
                  {{"name", "Second"}, {"dynamic", true}, {"type", 1.0}, {"direction", false}},
                  {{"name", "Data"},
                   {"dynamic", true},
                   {"type", 0},
                   {"direction", 1},
                   {"datatype", "Float"}}}}}),
          Node(
              2, "VectorToString",
              {{"pins",
                {{{"name", "Extra"}, {"dynamic", true}, {"type", 0}, {"direction", 1}, {"datatype", "Float"}},
                 {{"name", "A"}, {"dynamic", false}, {"datatype", "Vector2"}},
                 {{"name", "Untyped"},
                  {"dynamic", true},
                  {"type", 0},
                  {"direction", 1},
                  {"datatype", ""}}}}})}}};
    ASSERT_TRUE(f.editor.LoadGraph(Bson(document)));
    auto* sequence = dynamic_cast<SGNode_Sequence*>(FindByName(f.graph, "Sequence"));
    ASSERT_NE(sequence, nullptr);
    ASSERT_EQ(sequence->GetOutputs().size(), 2u);  // the data pin is not allowed on a sequence
    EXPECT_EQ(sequence->GetPin(sequence->GetOutputs()[1]).GetName(), "This 1");
    EXPECT_FALSE(sequence->HasPin("Data"));

    ScriptGraphNode* text = FindByName(f.graph, "Vector to String");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->GetPinByName("A").GetValue().Is<ScriptTypes::Vector2>());
    const ScriptGraphPin* extra = nullptr;
    const ScriptGraphPin* untyped = nullptr;
    for (const auto& [id, pin] : text->GetPins())
    {
        if (pin.IsDynamic())
        {
            (pin.GetValue().Is<float>() ? extra : untyped) = &pin;
        }
    }
    ASSERT_NE(extra, nullptr);
    ASSERT_NE(untyped, nullptr);
    EXPECT_EQ(untyped->GetValueType()->type, std::type_index(typeid(std::nullptr_t)));
}

TEST(GraphFile, TimelineCustomDataIsRead)
{
    NodeFixture f;
    SGNode_Timeline source;
    source.GetCurve().AddKey(0.5f, 3.0f);
    source.SetLength(2.0f);
    std::vector<std::uint8_t> custom;
    ASSERT_TRUE(source.SaveCustomData(custom));
    ASSERT_TRUE(f.editor.LoadGraph(Bson({{"nodes", {Node(1, "Timeline", {{"custom", custom}})}}})));
    auto* timeline = dynamic_cast<SGNode_Timeline*>(f.graph.GetNodes().begin()->second.get());
    ASSERT_NE(timeline, nullptr);
    EXPECT_EQ(timeline->GetLength(), 2.0f);
    EXPECT_EQ(timeline->GetCurve().keys.size(), 3u);
    EXPECT_FALSE(timeline->IsPlaying());
}

// Files that are no graph files at all: refused as a whole, with an empty graph, and never thrown out of
// the reader.
TEST(GraphFile, MalformedFilesLeaveTheGraphEmpty)
{
    NodeFixture f;
    const std::vector<std::uint8_t> valid = Bson(SampleGraph());
    std::vector<std::vector<std::uint8_t>> bad = {
        {},
        {1, 2, 3},
        std::vector<std::uint8_t>(64, 0xff),
        Bson({{"nodes", 5}}),
        Bson({{"nodes", {Json::object()}}}),
        Bson({{"nodes", {{{"id", "one"}, {"type", "Branch"}, {"pos", {{"x", 0}, {"y", 0}}}}}}}),
        Bson({{"nodes", {{{"id", 1}, {"type", "Branch"}}}}}),
        Bson({{"nodes", {Node(1, "Branch", {{"pins", {{{"name", "Condition"}, {"dynamic", 1}}}}})}}}),
        Bson({{"variables", {{{"name", "V"}, {"type", "Float"}, {"value", "text"}}}}}),
        Bson({{"edges", {{{"fromPin", "A"}}}}}),
    };
    std::vector<std::uint8_t> trailing = valid;
    trailing.push_back(0);
    bad.push_back(trailing);
    // Every truncation of a valid file.
    for (std::size_t size = 0; size < valid.size(); size += 7)
    {
        bad.emplace_back(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(size));
    }
    for (std::size_t i = 0; i < bad.size(); ++i)
    {
        ASSERT_TRUE(f.editor.LoadGraph(valid));
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(f.editor.LoadGraph(bad[i])) << "case " << i;
        ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(f.graph.GetNodes().empty()) << "case " << i;
        EXPECT_TRUE(f.graph.GetVariables().empty()) << "case " << i;
        EXPECT_TRUE(f.graph.GetEntryPoints().empty()) << "case " << i;
    }
}

// Event -> Print String, whose text comes from a chain of `length` pure "String Concat" nodes; with
// `cycle`, the last node of the chain also feeds the first one.
Json PureChainGraph(int length, bool cycle)
{
    Json nodes = {Node(1, "TestEventNode"), Node(2, "PrintString")};
    Json edges = {Edge("Output", 1, "Input", 2), Edge("Result", 10, "String", 2)};
    for (int i = 0; i < length; ++i)
    {
        nodes.push_back(Node(10 + i, "StringConcat"));
        if (i + 1 < length)
        {
            edges.push_back(Edge("Result", 10 + i + 1, "A", 10 + i));
        }
    }
    if (cycle)
    {
        edges.push_back(Edge("Result", 10, "A", 10 + length - 1));
    }
    return {{"nodes", nodes}, {"edges", edges}};
}

// A pure node is evaluated again at every read, by recursion through the nodes feeding it: a cycle of them
// would recurse until the stack overflows, and so would an endless chain. Such files are refused.
TEST(GraphFile, PureNodesFeedingEachOtherInACycleAreRefused)
{
    NodeFixture f;
    struct Case
    {
        int length;
        bool cycle;
        bool loads;
    };
    const Case cases[] = {
        {1, false, true},
        {2, true, false},
        {5, true, false},
        {static_cast<int>(Kiv::Script::MaxPureChainLength), false, true},
        {static_cast<int>(Kiv::Script::MaxPureChainLength) + 1, false, false},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(f.editor.LoadGraph(Bson(SampleGraph())));
        EXPECT_EQ(f.editor.LoadGraph(Bson(PureChainGraph(c.length, c.cycle))), c.loads) << c.length;
        if (c.loads)
        {
            EXPECT_EQ(f.graph.GetEdges().size(), static_cast<std::size_t>(c.length + 1)) << c.length;
            ::testing::internal::CaptureStdout();
            EXPECT_TRUE(f.graph.CallEntryPoint("TestEvent", nullptr));
            // The whole chain is evaluated without an error.
            EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << c.length;
        }
        else
        {
            EXPECT_TRUE(f.graph.GetNodes().empty()) << c.length;
            EXPECT_TRUE(f.graph.GetEdges().empty()) << c.length;
        }
    }

    // One pure node feeding two inputs of another (and both feeding the print) is no cycle.
    Json shared = PureChainGraph(2, false);
    shared["edges"].push_back(Edge("Result", 11, "B", 10));
    EXPECT_TRUE(f.editor.LoadGraph(Bson(shared)));
}

// BSON holding `depth` documents, each the only member "d" of the one around it, under an unknown key of
// a valid graph file (readers skip unknown keys).
std::vector<std::uint8_t> NestedUnder(const std::vector<std::uint8_t>& graph, std::size_t depth)
{
    std::vector<std::uint8_t> inner;
    for (std::size_t level = 0; level + 1 < depth; ++level)
    {
        const auto size = static_cast<std::uint32_t>(5 + 8 * (depth - 1 - level));
        inner.resize(inner.size() + 4);
        std::memcpy(inner.data() + inner.size() - 4, &size, 4);
        inner.insert(inner.end(), {0x03, 'd', 0});
    }
    inner.insert(inner.end(), {5, 0, 0, 0, 0});
    inner.insert(inner.end(), depth - 1, 0);
    std::vector<std::uint8_t> file(graph.begin(), graph.end() - 1);  // without the closing zero
    file.insert(file.end(), {0x03, 'x', 0});
    file.insert(file.end(), inner.begin(), inner.end());
    file.push_back(0);
    const std::uint32_t size = static_cast<std::uint32_t>(file.size());
    std::memcpy(file.data(), &size, 4);
    return file;
}

// Nesting that stays within the limit loads; ten thousand nested documents, which would exhaust a
// recursive reader's stack, are refused like any malformed file.
TEST(GraphFile, DeepNestingIsRefused)
{
    NodeFixture f;
    const std::vector<std::uint8_t> valid = Bson(SampleGraph());
    EXPECT_TRUE(f.editor.LoadGraph(NestedUnder(valid, 50)));
    EXPECT_EQ(f.graph.GetNodes().size(), 5u);

    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(f.editor.LoadGraph(NestedUnder(valid, 10000)));
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("documents nest deeper than 64 levels"), std::string::npos) << log;
    EXPECT_TRUE(f.graph.GetNodes().empty());
}

// One node of every registered node type in one file, which loads and runs.
TEST(GraphFile, AFileWithEveryNodeTypeLoadsAndRuns)
{
    NodeFixture f;
    const ScriptTypeRegistry& registry = ScriptTypeRegistry::Get();
    Json nodes = Json::array();
    int id = 0;
    std::size_t nodeTypes = 0;
    for (std::size_t i = 0; i < registry.GetTypeCount(); ++i)
    {
        const ScriptTypeInfo& type = registry.GetTypeAt(i);
        if (registry.FindPinTypeByName(type.name) != nullptr || type.name == "Null" ||
            type.name.starts_with("Test_"))
        {
            continue;  // value types and the test suite's own nodes
        }
        Json extra = {{"evt", "Event" + std::to_string(id)}};
        if (type.name.find("Variable") != std::string::npos)
        {
            extra = {{"var", "Counter"}};
        }
        nodes.push_back(Node(++id, type.name.c_str(), extra));
        ++nodeTypes;
    }
    ASSERT_EQ(nodeTypes, 55u);
    const int count = id;
    // A chain through a few nodes: TestEvent -> Redirect -> SET Counter (Add(GET Counter, 2)) -> Branch.
    auto idOf = [&](const char* type)
    {
        for (const Json& node : nodes)
        {
            if (node["type"] == type)
            {
                return node["id"].get<int>();
            }
        }
        return -1;
    };
    for (Json& node : nodes)
    {
        if (node["type"] == "MathAdd")
        {
            node["pins"] = {{{"name", "A"}, {"dynamic", false}, {"datatype", "Integer"}},
                            {{"name", "B"}, {"dynamic", false}, {"value", {2, 0, 0, 0}}}};
        }
    }
    const Json document = {
        {"variables", {{{"name", "Counter"}, {"type", "Integer"}, {"value", {5, 0, 0, 0}}}}},
        {"nodes", nodes},
        {"edges",
         {Edge("Output", idOf("TestEventNode"), "Input", idOf("RedirectNode")),
          Edge("Output", idOf("RedirectNode"), "Input", idOf("INTERNAL_GenericSetVariable")),
          Edge("Get Counter", idOf("INTERNAL_GenericGetVariable"), "A", idOf("MathAdd")),
          Edge("Result", idOf("MathAdd"), "Set Counter", idOf("INTERNAL_GenericSetVariable")),
          Edge("Output", idOf("INTERNAL_GenericSetVariable"), "Input", idOf("Branch"))}}};
    ASSERT_TRUE(f.editor.LoadGraph(Bson(document)));
    EXPECT_EQ(f.graph.GetNodes().size(), static_cast<std::size_t>(count));
    EXPECT_EQ(f.graph.GetEdges().size(), 5u);
    EXPECT_TRUE(f.graph.HasEntryPoint("BeginPlay"));
    EXPECT_TRUE(f.graph.HasEntryPoint("TickEvent"));
    EXPECT_TRUE(f.graph.HasEntryPoint("TestEvent"));
    ASSERT_TRUE(f.graph.CallEntryPoint("TestEvent", nullptr));
    EXPECT_EQ(*f.graph.FindVariable("Counter")->GetValue().As<std::int32_t>(), 7);
    ::testing::internal::CaptureStdout();
    ScriptArgs args;
    SetScriptArg<float>(args, "Delta Time", 0.5f);
    EXPECT_TRUE(f.graph.CallEntryPoint("TickEvent", &args));
    EXPECT_TRUE(f.graph.CallEntryPoint("BeginPlay", nullptr));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\n");
    f.graph.StopGraph();
    f.graph.ClearLatentHandles();
}
}  // namespace
