/*
 * Implements pin storage and the default behaviour of script nodes. Pins live in a map by id, with
 * a second map from name to id; InsertPin, RenamePin and RemovePin keep the two in step. Running a
 * node goes from Enter to Execute, which reports through a NodeResult filled by ExitOnPin or Fail.
 * Inputs are read through GetInputSource, which asks the graph when the pin is linked.
 */
#include "engine/script/ScriptGraphNode.h"

#include <fmt/format.h>

#include <stdexcept>

#include "engine/script/ScriptErrors.h"
#include "engine/script/ScriptGraph.h"

void ScriptGraphNode::Enter(NodeResult& result, std::int32_t entryPinId, bool resumed)
{
    // A message left by an earlier run must not be taken for one from this run.
    errorMessage.clear();
    Execute(result, entryPinId, resumed);
}

void ScriptGraphNode::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    result = NodeResult{NodeResultKind::Finished, 0};
}

// Pin 12 becomes "Pin_12", whatever name was asked for; a node class that wants to keep the given
// name has to override this.
void ScriptGraphNode::OnDynamicPinAdded(ScriptGraphPin& pin)
{
    RenamePin(pin.GetId(), fmt::format("Pin_{}", pin.GetId()));
}

void ScriptGraphNode::OnDynamicPinRemoved(ScriptGraphPin& /*pin*/) {}

void ScriptGraphNode::OnPinTypeChanged(ScriptGraphPin& /*pin*/) {}

void ScriptGraphNode::OnGraphLoaded() {}

bool ScriptGraphNode::SaveCustomData(std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    return false;
}

bool ScriptGraphNode::LoadCustomData(std::span<const std::uint8_t> /*bytes*/)
{
    return false;
}

void ScriptGraphNode::RemovePin(std::int32_t pinId)
{
    auto it = pins.find(pinId);
    if (it == pins.end())
    {
        return;
    }
    if (graph != nullptr)
    {
        // Told first, while the pin is still stored in the node, so the graph can drop what it
        // holds about it.
        graph->ForgetPin(it->second);
    }
    // Moved out so that the hook below still gets a live pin after both maps have let go of it.
    // That pin is a local, so the hook must not keep a reference.
    ScriptGraphPin removed = std::move(it->second);
    pins.erase(it);
    const auto named = nameIndex.find(removed.GetName());
    // The name may belong to another pin, since RenamePin leaves an existing entry alone. Only
    // this pin's own entry may go.
    if (named != nameIndex.end() && named->second == pinId)
    {
        nameIndex.erase(named);
    }
    if (removed.IsDynamic())
    {
        OnDynamicPinRemoved(removed);
    }
}

void ScriptGraphNode::RenamePin(std::int32_t pinId, std::string_view newName)
{
    ScriptGraphPin* pin = FindPin(pinId);
    if (pin == nullptr)
    {
        return;
    }
    const auto named = nameIndex.find(pin->GetName());
    if (named != nameIndex.end() && named->second == pinId)
    {
        nameIndex.erase(named);
    }
    pin->SetName(std::string(newName));
    // Does not replace an existing entry: if another pin already has the name, lookups by name
    // still find that one, and this pin is reached by id.
    nameIndex.try_emplace(std::string(newName), pinId);
}

void ScriptGraphNode::RemoveAllDynamicPins()
{
    // The ids are gathered first because RemovePin erases from the map, which would invalidate the
    // iterator of a loop over it.
    std::vector<std::int32_t> dynamicPins;
    for (const auto& [id, pin] : pins)
    {
        if (pin.IsDynamic())
        {
            dynamicPins.push_back(id);
        }
    }
    for (std::int32_t id : dynamicPins)
    {
        RemovePin(id);
    }
}

void ScriptGraphNode::ExitOnPin(NodeResult& result, std::string_view pinName, NodeResultKind kind)
{
    // An unknown pin name throws before result is assigned, so the caller's result stays as it
    // was.
    result = NodeResult{kind, GetPinByName(pinName).GetId()};
}

void ScriptGraphNode::Fail(NodeResult& result, std::string_view message)
{
    errorMessage.assign(message);
    result = NodeResult{NodeResultKind::Error, 0};
}

ScriptGraphPin& ScriptGraphNode::InsertPin(ScriptGraphPin pin)
{
    if (nameIndex.contains(pin.GetName()) || pins.contains(pin.GetId()))
    {
        throw std::logic_error(fmt::format("Pin {} already exists on node {}", pin.GetName(), GetName()));
    }
    const std::int32_t id = pin.GetId();
    // The name is indexed before the pin is moved into the map, while it can still be read from
    // it.
    nameIndex.emplace(pin.GetName(), id);
    // The reference survives later insertions, because unordered_map does not move its elements
    // when it rehashes; it ends when the pin is removed.
    ScriptGraphPin& stored = pins.emplace(id, std::move(pin)).first->second;
    if (stored.IsDynamic())
    {
        // Called once both maps hold the pin, because the base hook renames it and needs to find
        // it by id.
        OnDynamicPinAdded(stored);
    }
    return stored;
}

ScriptGraphPin& ScriptGraphNode::AddExecPin(std::string name, PinDirection direction)
{
    if (HasFlag(NodeFlags::NoExecPins))
    {
        throw std::logic_error(fmt::format("Node {} cannot have exec pins", GetName()));
    }
    hasExecPins = true;
    return InsertPin(ScriptGraphPin(this, std::move(name), PinKind::Exec, direction,
                                    std::type_index(typeid(std::nullptr_t))));
}

ScriptGraphPin& ScriptGraphNode::AddDataPin(std::string name, std::type_index valueType,
                                            PinDirection direction)
{
    return InsertPin(ScriptGraphPin(this, std::move(name), PinKind::Data, direction, valueType));
}

ScriptGraphPin& ScriptGraphNode::AddWildcardPin(std::string name, PinDirection direction,
                                                std::unordered_set<std::type_index> allowedTypes,
                                                std::type_index initialType)
{
    return InsertPin(ScriptGraphPin(this, std::move(name), PinKind::Data, direction, initialType, false, true,
                                    std::move(allowedTypes)));
}

bool ScriptGraphNode::AllowsDynamicPin(PinKind kind, PinDirection direction) const
{
    if (kind == PinKind::Exec)
    {
        // The direction's flag alone is not enough: NoExecPins overrides it, so DynamicExecOutputs
        // together with NoExecPins allows no exec output.
        return HasFlag(direction == PinDirection::Output ? NodeFlags::DynamicExecOutputs
                                                         : NodeFlags::DynamicExecInputs) &&
               !HasFlag(NodeFlags::NoExecPins);
    }
    return HasFlag(direction == PinDirection::Output ? NodeFlags::DynamicDataOutputs
                                                     : NodeFlags::DynamicDataInputs);
}

std::int32_t ScriptGraphNode::AddDynamicDataPin(std::string name, std::type_index valueType,
                                                PinDirection direction)
{
    // Testing the name here turns a duplicate into -1, where InsertPin would throw.
    if (!AllowsDynamicPin(PinKind::Data, direction) || HasPin(name))
    {
        return -1;
    }
    return InsertPin(ScriptGraphPin(this, std::move(name), PinKind::Data, direction, valueType, true))
        .GetId();
}

std::int32_t ScriptGraphNode::AddDynamicExecPin(std::string name, PinDirection direction)
{
    if (!AllowsDynamicPin(PinKind::Exec, direction) || HasPin(name))
    {
        return -1;
    }
    hasExecPins = true;
    return InsertPin(ScriptGraphPin(this, std::move(name), PinKind::Exec, direction,
                                    std::type_index(typeid(std::nullptr_t)), true))
        .GetId();
}

ScriptGraphPin& ScriptGraphNode::GetPin(std::int32_t pinId)
{
    ScriptGraphPin* pin = FindPin(pinId);
    if (pin == nullptr)
    {
        Kiv::Script::ThrowInvalidKey();
    }
    return *pin;
}

ScriptGraphPin& ScriptGraphNode::GetPinByName(std::string_view name)
{
    ScriptGraphPin* pin = FindPinByName(name);
    if (pin == nullptr)
    {
        Kiv::Script::ThrowInvalidKey();
    }
    return *pin;
}

ScriptGraphPin* ScriptGraphNode::FindPin(std::int32_t pinId)
{
    const auto it = pins.find(pinId);
    return it == pins.end() ? nullptr : &it->second;
}

ScriptGraphPin* ScriptGraphNode::FindPinByName(std::string_view name)
{
    const auto it = nameIndex.find(name);
    return it == nameIndex.end() ? nullptr : FindPin(it->second);
}

bool ScriptGraphNode::HasPin(std::string_view name) const
{
    return nameIndex.find(name) != nameIndex.end();
}

const ScriptGraphPin* ScriptGraphNode::GetInputSource(std::string_view name)
{
    const ScriptGraphPin* pin = FindPinByName(name);
    // Null for an unknown name makes ReadPin fail with its error message instead of throwing.
    return pin == nullptr ? nullptr : GetInputSource(*pin);
}

const ScriptGraphPin* ScriptGraphNode::GetInputSource(const ScriptGraphPin& pin)
{
    // Without a graph or an edge the pin supplies its own stored value.
    if (graph == nullptr || !pin.HasEdges())
    {
        return &pin;
    }
    return graph->GetPinValue(pin);
}
