/*
 * Builds and changes a ScriptGraph by writing to its maps directly. Nodes own their pins, while
 * the pin index and the edges only point at them, so each operation that adds a pin also indexes
 * it. Links are recorded in three places, the edge map and the lists of both pins, and LinkPins
 * and RemoveEdge update them together. Most refusals are reported as false or null, but a pin id
 * that is not in the index makes GetPin throw.
 */
#include "engine/script/ScriptGraphEditor.h"

#include <fmt/format.h>

#include <vector>

#include "engine/script/ScriptErrors.h"
#include "engine/script/ScriptGraph.h"
#include "engine/script/ScriptGraphCustomEvent.h"
#include "engine/script/ScriptGraphEventNode.h"
#include "engine/script/ScriptGraphSchema.h"
#include "engine/script/ScriptTypeRegistry.h"
#include "engine/script/VariableNode.h"

// The edges and the pin index hold raw pointers to pins, so they are emptied before the nodes that
// own those pins.
void ScriptGraphEditor::ClearGraph()
{
    graph.ClearLatentHandles();
    graph.edges.clear();
    graph.pinIndex.clear();
    graph.variables.clear();
    graph.entryPoints.clear();
    graph.nodes.clear();
}

// Checks the event name on the type's default instance. A custom event has an empty name until it
// is registered, so several can normally be added, while an event with a fixed name is refused
// once that name is an entry point.
bool ScriptGraphEditor::CanAddNode(std::type_index nodeType) const
{
    const auto* node =
        static_cast<const ScriptGraphNode*>(ScriptTypeRegistry::Get().GetDefaultInstance(nodeType));
    const auto* event = dynamic_cast<const ScriptGraphEventNode*>(node);
    return event == nullptr || !graph.HasEntryPoint(event->GetEventName());
}

ScriptGraphNode* ScriptGraphEditor::CreateNode(std::type_index nodeType)
{
    const ScriptTypeRegistry& registry = ScriptTypeRegistry::Get();
    if (!registry.IsInSchema(std::type_index(typeid(ScriptGraphSchema)), nodeType) || !CanAddNode(nodeType))
    {
        return nullptr;
    }
    std::unique_ptr<ScriptGraphNode> node(static_cast<ScriptGraphNode*>(registry.Create(nodeType)));
    if (node == nullptr)
    {
        return nullptr;
    }
    node->SetGraph(&graph);
    for (auto& [pinId, pin] : node->GetPins())
    {
        // The index keeps the pin's address. It survives the move below, since moving a unique_ptr
        // does not move the node.
        graph.pinIndex[pinId] = &pin;
    }
    // Taken now because node is empty after the move.
    ScriptGraphNode* created = node.get();
    graph.nodes.emplace(created->GetId(), std::move(node));
    return created;
}

// A custom event takes the given name first, because the entry is stored under GetEventName; for
// other events the argument is ignored. False also means that the name is already registered.
bool ScriptGraphEditor::RegisterEntryPoint(ScriptGraphNode& node, std::string_view name)
{
    auto* event = dynamic_cast<ScriptGraphEventNode*>(&node);
    if (event == nullptr)
    {
        return false;
    }
    if (auto* custom = dynamic_cast<ScriptGraphCustomEvent*>(event))
    {
        custom->SetEventName(std::string(name));
    }
    return graph.entryPoints.try_emplace(std::string(event->GetEventName()), node.GetId()).second;
}

bool ScriptGraphEditor::AddDynamicDataPin(std::int32_t nodeId, std::string pinName, PinDirection direction,
                                          std::type_index valueType, std::int32_t& pinId)
{
    ScriptGraphNode* node = graph.FindNode(nodeId);
    if (node == nullptr)
    {
        return false;
    }
    const std::int32_t id = node->AddDynamicDataPin(std::move(pinName), valueType, direction);
    // A negative id means that the node refused the pin, and pinId is then left unchanged.
    if (id < 0)
    {
        return false;
    }
    // Without this entry FindPin, and so linking and running, would not see the new pin.
    graph.pinIndex[id] = &node->GetPin(id);
    pinId = id;
    return true;
}

bool ScriptGraphEditor::AddDynamicExecPin(std::int32_t nodeId, std::string pinName, PinDirection direction,
                                          std::int32_t& pinId)
{
    ScriptGraphNode* node = graph.FindNode(nodeId);
    if (node == nullptr)
    {
        return false;
    }
    const std::int32_t id = node->AddDynamicExecPin(std::move(pinName), direction);
    if (id < 0)
    {
        return false;
    }
    graph.pinIndex[id] = &node->GetPin(id);
    pinId = id;
    return true;
}

bool ScriptGraphEditor::SetPinType(std::int32_t pinId, std::type_index valueType)
{
    ScriptGraphPin& pin = GetPin(pinId);
    if (!pin.IsWildcard())
    {
        return false;
    }
    // Returning early for an unchanged type keeps the pin's links.
    if (pin.GetValueType()->type == valueType)
    {
        return true;
    }
    const auto& allowed = pin.GetAllowedTypes();
    // An empty set allows every type.
    if (!allowed.empty() && !allowed.contains(valueType))
    {
        return false;
    }
    if (pin.HasEdges())
    {
        // Existing links were checked against the old type, so they go before the type changes.
        UnlinkPin(pinId);
    }
    pin.SetValueType(valueType);
    pin.GetOwner()->OnPinTypeChanged(pin);
    return true;
}

// The two pins may come in either order. The message stays as it was when both ids are the same or
// when an exec pin meets a data pin.
bool ScriptGraphEditor::CanLinkPins(std::int32_t firstPinId, std::int32_t secondPinId,
                                    std::string& message) const
{
    if (firstPinId == secondPinId)
    {
        return false;
    }
    const ScriptGraphPin& first = GetPin(firstPinId);
    const ScriptGraphPin& second = GetPin(secondPinId);
    if (first.GetDirection() == second.GetDirection())
    {
        message = "Cannot link a pin to a pin of the same direction!";
        return false;
    }
    const ScriptGraphPin& output = first.IsOutput() ? first : second;
    const ScriptGraphPin& input = first.IsOutput() ? second : first;
    if (output.GetOwner() == input.GetOwner())
    {
        message = "Cannot link a pin to another pin on the same node!";
        return false;
    }
    // Value types must be identical; there is no conversion, not even between vector sizes.
    if (!output.IsExec() && !input.IsExec() && output.GetValueType() != input.GetValueType())
    {
        message = fmt::format("{} is not compatible with {}.", output.GetValueType()->name,
                              input.GetValueType()->name);
        return false;
    }
    if (!output.IsExec() && !input.IsExec())
    {
        return true;
    }
    return output.IsExec() && input.IsExec();
}

bool ScriptGraphEditor::LinkPins(std::int32_t firstPinId, std::int32_t secondPinId)
{
    std::string message;
    if (!CanLinkPins(firstPinId, secondPinId, message))
    {
        return false;
    }
    ScriptGraphPin& first = GetPin(firstPinId);
    ScriptGraphPin& second = GetPin(secondPinId);
    ScriptGraphPin& output = first.IsOutput() ? first : second;
    ScriptGraphPin& input = first.IsOutput() ? second : first;
    // An exec output leads to one place, but an exec input may be reached from several.
    if (output.IsExec() && output.HasEdges())
    {
        UnlinkPin(output.GetId());
    }
    // A data input has one source, while a data output may feed many. Linking X to an input fed by
    // Y drops Y's link.
    if (!input.IsExec())
    {
        UnlinkPin(input.GetId());
    }
    ScriptGraphEdge edge(output, input, output.GetKind());
    // Read before the edge is moved into the map, since both pins and the map must use the same
    // id.
    const std::int32_t edgeId = edge.GetId();
    output.AddEdge(edgeId);
    input.AddEdge(edgeId);
    graph.edges.emplace(edgeId, std::move(edge));
    return true;
}

bool ScriptGraphEditor::UnlinkPin(std::int32_t pinId)
{
    // A copy is needed because RemoveEdge takes entries out of the pin's own list during the loop.
    const std::vector<std::int32_t> pinEdges = GetPin(pinId).GetEdges();
    for (std::int32_t edgeId : pinEdges)
    {
        RemoveEdge(edgeId);
    }
    return true;
}

bool ScriptGraphEditor::RemoveEdge(std::int32_t edgeId)
{
    const auto it = graph.edges.find(edgeId);
    if (it == graph.edges.end())
    {
        return false;
    }
    // Pins are looked up by id, so one that has been dropped is simply not found and the other end
    // is still cleaned up.
    if (ScriptGraphPin* output = graph.FindPin(it->second.GetOutputPinId()))
    {
        output->RemoveEdge(edgeId);
    }
    if (ScriptGraphPin* input = graph.FindPin(it->second.GetInputPinId()))
    {
        input->RemoveEdge(edgeId);
    }
    graph.edges.erase(it);
    return true;
}

ScriptGraphPin& ScriptGraphEditor::GetPin(std::int32_t pinId) const
{
    ScriptGraphPin* pin = graph.FindPin(pinId);
    if (pin == nullptr)
    {
        Kiv::Script::ThrowInvalidKey();
    }
    return *pin;
}

// The variable gets two separate values of the type, its current one and the default that
// ResetToDefault goes back to.
bool ScriptGraphEditor::AddVariable(std::string_view name, std::type_index valueType)
{
    if (graph.variables.find(name) != graph.variables.end())
    {
        return false;
    }
    graph.variables.emplace(std::string(name), ScriptGraphVariable(std::string(name), ScriptValue(valueType),
                                                                   ScriptValue(valueType)));
    return true;
}

bool ScriptGraphEditor::SetNodeVariable(std::int32_t nodeId, std::string_view variableName)
{
    ScriptGraphNode* node = graph.FindNode(nodeId);
    ScriptGraphVariable* variable = graph.FindVariable(variableName);
    // A dynamic_cast of a null node gives null, so the check below can cover a missing node and a
    // wrong kind together.
    auto* variableNode = dynamic_cast<VariableNode*>(node);
    if (node == nullptr || variable == nullptr || variableNode == nullptr)
    {
        return false;
    }
    variableNode->BindVariable(*variable);
    return true;
}
