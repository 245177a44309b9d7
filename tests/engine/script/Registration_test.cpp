/*
 * Compares the type registry, as start-up fills it, with a fixed list of names in a fixed order.
 * It then checks lookup by name against lookup by C++ type, which can disagree where two records
 * share one type. Finally it creates each listed node in a graph of its own, which shows that a
 * registered name leads to a node that can really be built. Adding, removing or moving a start-up
 * registration means changing the list here as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NodeTestSupport.h"
#include "engine/script/SGNode_Branch.h"
#include "engine/script/ScriptGraphCustomEvent.h"

namespace
{
// The registry as start-up leaves it: the first 70 records and 14 pin types, in order (the test suite
// registers its own nodes after them).
TEST(Registration, StartUpRegistersEveryTypeInOrder)
{
    // Fills the registry, so it has to run before anything is looked up.
    ScriptTest::RegisterTypes();
    const ScriptTypeRegistry& registry = ScriptTypeRegistry::Get();
    // The index counts as much as the name: a type inserted in the middle shifts all later
    // entries, and each of them then fails. The first 18 entries are value types and internal
    // records, and the nodes that scripts create by name follow from "ActorBreak" on.
    const std::vector<std::string> expected = {"Null",
                                               "Any",
                                               "Latent Handle",
                                               "CustomEventPtr",
                                               "INTERNAL_CustomEvent",
                                               "INTERNAL_GenericGetVariable",
                                               "INTERNAL_GenericSetVariable",
                                               "Float",
                                               "Void",
                                               "Integer",
                                               "Float List",
                                               "Boolean",
                                               "Vector2",
                                               "Vector3",
                                               "Vector4",
                                               "Curve float",
                                               "Actor",
                                               "String",
                                               "ActorBreak",
                                               "ActorUpdate",
                                               "BeginPlay",
                                               "SelfNode",
                                               "CustomEventNode",
                                               "TestEventNode",
                                               "TicksEvent",
                                               "IntToString",
                                               "FloatToString",
                                               "VectorToString",
                                               "RandomNumber",
                                               "ClearConsole",
                                               "Timeline",
                                               "RedirectNode",
                                               "FlipFlop",
                                               "FormatString",
                                               "StringConcat",
                                               "PrintString",
                                               "MathAdd",
                                               "MathSub",
                                               "MathMul",
                                               "MathDiv",
                                               "MathAbs",
                                               "MathMax",
                                               "MathMin",
                                               "MathSin",
                                               "MathSinDeg",
                                               "MathCos",
                                               "MathCosDeg",
                                               "MathAtan2",
                                               "MathAtan2Deg",
                                               "ScalarLerp",
                                               "Vec3Break",
                                               "Vec3Make",
                                               "VectorAdd",
                                               "VectorSub",
                                               "VectorMul",
                                               "VectorMulScalar",
                                               "VectorDot",
                                               "VectorLength",
                                               "VectorCross",
                                               "VectorNormalize",
                                               "VectorLerp",
                                               "Branch",
                                               "GreatherThen",
                                               "LessThen",
                                               "While",
                                               "ForLoop",
                                               "Sequence",
                                               "SwitchCase",
                                               "DelayNode",
                                               "UnregisterHandle"};
    // Guards the list itself, so that an edit to it cannot quietly change how many records are
    // compared.
    ASSERT_EQ(expected.size(), 70u);
    // A lower bound and not an exact count, because test nodes add further records. It also keeps
    // the indexed reads below within range.
    ASSERT_GE(registry.GetTypeCount(), 70u);
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(registry.GetTypeAt(i).name, expected[i]) << i;
    }
    ASSERT_GE(registry.GetPinTypeCount(), 14u);
    EXPECT_EQ(registry.GetPinTypeAt(0).name, "Any");
    // Only the first and last of the 14 pin types are compared, which fixes the length of the run
    // but not the order between them.
    EXPECT_EQ(registry.GetPinTypeAt(13).name, "String");

    // "Any" has a record of its own, apart from the one that belongs to std::nullptr_t.
    EXPECT_NE(registry.FindTypeByName("Any"), &registry.FindType(typeid(std::nullptr_t)));
    EXPECT_EQ(registry.FindTypeByName("Branch")->type, std::type_index(typeid(SGNode_Branch)));
    // Names close to registered ones: the registry holds "TicksEvent", "GreatherThen" and
    // "SelfNode". Lookup needs the exact spelling and returns null otherwise, so correcting a
    // registered name would stop code that asks for the old one from finding its node.
    for (const char* missing : {"TickEvent", "GreaterThen", "Self"})
    {
        EXPECT_EQ(registry.FindTypeByName(missing), nullptr) << missing;
    }
    // Two records share this C++ type. Lookup by type gives the internal one, while
    // "CustomEventNode" is found only by name and is a separate record with the same type index.
    // Code that goes from name to type and back therefore ends at a different record.
    EXPECT_EQ(registry.FindType(typeid(ScriptGraphCustomEvent)).name, "INTERNAL_CustomEvent");
    const ScriptTypeInfo* custom = registry.FindTypeByName("CustomEventNode");
    ASSERT_NE(custom, nullptr);
    EXPECT_NE(custom, &registry.FindType(typeid(ScriptGraphCustomEvent)));
    EXPECT_EQ(custom->type, std::type_index(typeid(ScriptGraphCustomEvent)));

    // Every node name creates its node in a graph.
    for (std::size_t i = 18; i < expected.size(); ++i)
    {
        // A new graph for each node keeps them independent, so a node cannot be refused because of
        // one created earlier.
        ScriptGraph graph;
        ScriptGraphEditor editor(graph);
        ScriptGraphNode* node = editor.CreateNode(registry.FindTypeByName(expected[i])->type);
        ASSERT_NE(node, nullptr) << expected[i];
        // An empty name is accepted only for node kinds 1 and 2. A node of another kind must
        // report a name.
        EXPECT_FALSE(node->GetName().empty() && node->GetNodeKind() != 1 && node->GetNodeKind() != 2)
            << expected[i];
    }
}
}  // namespace
