#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>

#include "engine/script/PinTypes.h"

class ScriptGraph;
class ScriptGraphNode;
class ScriptGraphPin;

// The building side of a script graph: creating nodes, registering entry points, dynamic pins, typing
// wildcards, linking under the link rule, variables. Takes no lock; building must not overlap a run.
class ScriptGraphEditor
{
public:
    explicit ScriptGraphEditor(ScriptGraph& graph) : graph(graph) {}

    ScriptGraph& GetGraph() const { return graph; }

    // Empties the graph: releases the latent handles and resets the variables (under the graph's lock),
    // then drops edges, pin index, variables, entry points and nodes.
    void ClearGraph();
    // Empties the graph and rebuilds it from a BSON graph document. False when the reading stopped early
    // (an unregistered type, a node the graph refuses, a taken entry-point name: what was built so far
    // stays) or when the bytes are no valid graph file (malformed or truncated BSON, a missing key, a
    // value of the wrong kind, pure nodes feeding each other in a cycle or in an overlong chain: the graph
    // is left empty). `why`, when given, receives the reason of a false result for the caller, which knows
    // the file, to name it; without it the reason is logged.
    bool LoadGraph(std::span<const std::uint8_t> bytes, std::string* why = nullptr);

    bool CanAddNode(std::type_index nodeType) const;
    // A new node of a registered node type, or null (type outside the schema, second node of a
    // registered event, factory failure).
    ScriptGraphNode* CreateNode(std::type_index nodeType);
    template <typename T>
    T* CreateNode()
    {
        return static_cast<T*>(CreateNode(std::type_index(typeid(T))));
    }
    bool RegisterEntryPoint(ScriptGraphNode& node, std::string_view name);
    bool AddDynamicDataPin(std::int32_t nodeId, std::string pinName, PinDirection direction,
                           std::type_index valueType, std::int32_t& pinId);
    bool AddDynamicExecPin(std::int32_t nodeId, std::string pinName, PinDirection direction,
                           std::int32_t& pinId);
    bool SetPinType(std::int32_t pinId, std::type_index valueType);
    // The two pins may be given in either order. message is written only for the three refusals that
    // name one.
    bool CanLinkPins(std::int32_t firstPinId, std::int32_t secondPinId, std::string& message) const;
    bool LinkPins(std::int32_t firstPinId, std::int32_t secondPinId);
    bool UnlinkPin(std::int32_t pinId);
    bool RemoveEdge(std::int32_t edgeId);
    // Pin ids must be in the graph's pin index (else std::out_of_range).
    ScriptGraphPin& GetPin(std::int32_t pinId) const;
    bool AddVariable(std::string_view name, std::type_index valueType);
    bool SetNodeVariable(std::int32_t nodeId, std::string_view variableName);

private:
    ScriptGraph& graph;
};
