/*
 * Loads state machines from JSON and caches them by name. The public loaders parse a file or a
 * text and pass the document to LoadDocument, which returns a cached machine of that name or fills
 * a new one through ReadFull or ReadStatesOnly. ReadFull builds upwards from conditions to
 * transitions to states, dropping unusable elements at each level, while a few faults, such as an
 * empty "Conditions" list, fail the whole load. A machine enters the cache only after its load
 * succeeded.
 */
#include "engine/assets/animation/StateMachineLibrary.h"

#include <optional>
#include <utility>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/RefusedFiles.h"
#include "engine/assets/animation/AnimationJson.h"

namespace Kiv
{
namespace
{
using rapidjson::Value;
namespace Json = AnimationJson;

// What reading one transition gave: kept, dropped, or a failure of the whole load.
struct TransitionRead
{
    // Null with fails unset means the transition is dropped and loading goes on.
    std::unique_ptr<SMTransition> transition;
    bool fails = false;
};

// A condition whose keys break a rule is dropped. Keys are checked in the order TypeID, Name, Value,
// Operator; the first that fails decides.
std::optional<TransitionCondition> ReadCondition(const Value& element)
{
    const std::optional<std::int32_t> kind = Json::ReadInt(element, "TypeID");
    if (!kind)
    {
        return std::nullopt;
    }
    TransitionCondition condition;
    condition.TypeID = *kind;
    std::optional<std::string> name = Json::ReadString(element, "Name");
    if (!name)
    {
        return std::nullopt;
    }
    condition.Name = std::move(*name);
    // "Value" must be present for every kind, even a trigger, whose value is then ignored; without
    // it the condition is dropped.
    const Value* value = Json::Find(element, "Value");
    if (value == nullptr)
    {
        return std::nullopt;
    }
    switch (static_cast<ConditionKind>(*kind))
    {
        case ConditionKind::Bool:
            if (!value->IsBool())
            {
                return std::nullopt;
            }
            condition.Value = value->GetBool();
            // Returns before "Operator" is read, since bool conditions are tested for equality
            // only.
            return condition;
        case ConditionKind::Int:
            if (!value->IsInt())
            {
                return std::nullopt;
            }
            condition.Value = static_cast<std::int32_t>(value->GetInt());
            break;
        case ConditionKind::Float:
            // RapidJSON's IsFloat is false for a number written as an integer, so a "Value" of 2
            // drops the condition while 2.0 keeps it.
            if (!value->IsFloat())
            {
                return std::nullopt;
            }
            condition.Value = value->GetFloat();
            break;
        default:
            return condition;  // the value is not read for other kinds
    }
    const std::optional<std::int32_t> op = Json::ReadInt(element, "Operator");
    if (!op)
    {
        return std::nullopt;
    }
    condition.Operator = *op;
    return condition;
}

// Reads the destination and conditions into a plain SMTransition first, then makes the object that
// fits the machine's kind.
TransitionRead ReadTransition(const Value& element, std::int32_t machineKind)
{
    TransitionRead read;
    std::optional<std::string> destination = Json::ReadString(element, "DestinationName");
    if (!destination)
    {
        return read;
    }
    const Value* conditions = Json::FindArray(element, "Conditions");
    if (conditions == nullptr)
    {
        return read;
    }
    // An empty list fails the load, whereas a missing one only drops the transition.
    if (conditions->Empty())
    {
        read.fails = true;
        return read;
    }
    SMTransition parsed;
    parsed.DestinationName = std::move(*destination);
    for (const Value& item : conditions->GetArray())
    {
        if (std::optional<TransitionCondition> condition = ReadCondition(item))
        {
            parsed.Conditions.push_back(std::move(*condition));
        }
    }
    // A transition whose conditions were all dropped must not be kept: ConditionsHold is true for
    // an empty list, so it would fire whenever it is tested.
    if (parsed.Conditions.empty())
    {
        return read;
    }
    // Only kinds 0 and 1 produce a transition. With a "TypeID" of 2 every transition is dropped,
    // so no state is kept and ReadFull reports that no state has a usable transition.
    if (machineKind == 0)
    {
        read.transition = std::make_unique<SMTransition>(std::move(parsed));
    }
    else if (machineKind == 1)
    {
        auto animated = std::make_unique<SMTransition_Animation>(parsed);
        // The blend time is optional; 0 is used when it cannot be read.
        animated->BlendTime = Json::ReadFloat(element, "BlendTime").value_or(0.0f);
        read.transition = std::move(animated);
    }
    return read;
}

// Kind 1 gives animation states and any other kind gives plain ones with type 0, so the result is
// never null.
std::unique_ptr<SMState> MakeState(std::int32_t machineKind)
{
    if (machineKind == 1)
    {
        return std::make_unique<SMState_Animation>();
    }
    return std::make_unique<SMState>(0);
}

void ReadParameters(const Value& root, StateMachine& machine)
{
    const Value* parameters = Json::FindArray(root, "Parameters");
    if (parameters == nullptr)
    {
        return;
    }
    for (const Value& element : parameters->GetArray())
    {
        std::optional<std::string> name = Json::ReadString(element, "Name");
        const std::optional<std::uint32_t> kind = Json::ReadUint(element, "TypeID");
        // Parameters are optional, and an entry lacking a name or an unsigned "TypeID" is skipped
        // without failing the load.
        if (name && kind)
        {
            machine.Parameters.push_back({std::move(*name), static_cast<std::int32_t>(*kind)});
        }
    }
}

// Empty when the load succeeds, else why it fails.
std::string ReadFull(const Value& root, StateMachine& machine)
{
    ReadParameters(root, machine);
    // Both a missing and an empty "AnyStateTransitions" list are accepted, unlike "States" below.
    if (const Value* anyState = Json::FindArray(root, "AnyStateTransitions"))
    {
        for (const Value& element : anyState->GetArray())
        {
            TransitionRead read = ReadTransition(element, machine.TypeID);
            if (read.fails)
            {
                return "an \"AnyStateTransitions\" entry has an empty \"Conditions\" list";
            }
            if (read.transition)
            {
                machine.AnyStateTransitions.push_back(std::move(read.transition));
            }
        }
    }
    const Value* states = Json::FindArray(root, "States");
    if (states == nullptr || states->Empty())
    {
        return "it has no \"States\" list, or an empty one";
    }
    for (const Value& element : states->GetArray())
    {
        std::optional<std::string> name = Json::ReadString(element, "Name");
        if (!name)
        {
            continue;
        }
        std::unique_ptr<SMState> state = MakeState(machine.TypeID);
        state->SetName(*name);
        const Value* transitions = Json::FindArray(element, "Transitions");
        // A state without a "Transitions" array is left out of the machine, so transitions naming
        // it as destination find no state. An array that is present but empty fails the load
        // instead.
        if (transitions == nullptr)
        {
            continue;
        }
        if (transitions->Empty())
        {
            return "the state \"" + *name + "\" has an empty \"Transitions\" list";
        }
        for (const Value& item : transitions->GetArray())
        {
            TransitionRead read = ReadTransition(item, machine.TypeID);
            if (read.fails)
            {
                return "a transition of the state \"" + *name + "\" has an empty \"Conditions\" list";
            }
            if (read.transition)
            {
                state->AddTransition(std::move(read.transition));
            }
        }
        // A state without a usable transition is not kept.
        if (!state->Transitions.empty())
        {
            machine.States.push_back(std::move(state));
        }
    }
    // Checked after the loop, because a non-empty "States" list can still lose all its states to
    // the rules above.
    return machine.States.empty() ? "no state has a usable transition" : "";
}

// Reads the file, or says why it cannot be read.
bool ReadDocument(std::string_view path, rapidjson::Document& document, std::string* why)
{
    if (LoadJsonDocument(path, document))
    {
        return true;
    }
    // A failed load without a parse error on the document is reported as a file that could not be
    // opened.
    return Kiv::RefusedFiles::Refuse(
        why, document.HasParseError() ? RefusedFiles::JsonParseError(document) : "it cannot be opened");
}

// "States" that is missing or not an array gives a machine without states.
void ReadStatesOnly(const Value& root, StateMachine& machine)
{
    const Value* states = Json::FindArray(root, "States");
    if (states == nullptr)
    {
        return;
    }
    for (const Value& element : states->GetArray())
    {
        // States are kept here without any transitions, where ReadFull would leave them out.
        if (std::optional<std::string> name = Json::ReadString(element, "Name"))
        {
            std::unique_ptr<SMState> state = MakeState(machine.TypeID);
            state->SetName(*name);
            machine.States.push_back(std::move(state));
        }
    }
}
}  // namespace

bool StateMachineLibrary::Load(std::string_view path, std::shared_ptr<StateMachine>& machine,
                               std::string* why)
{
    rapidjson::Document document;
    // The document is only looked at when reading succeeded; otherwise ReadDocument has already
    // set the reason.
    return ReadDocument(path, document, why) && LoadDocument(document, machine, false, why);
}

bool StateMachineLibrary::LoadStatesOnly(std::string_view path, std::shared_ptr<StateMachine>& machine,
                                         std::string* why)
{
    rapidjson::Document document;
    return ReadDocument(path, document, why) && LoadDocument(document, machine, true, why);
}

bool StateMachineLibrary::LoadText(std::string_view text, std::shared_ptr<StateMachine>& machine,
                                   bool statesOnly)
{
    rapidjson::Document document;
    // Passes no place for a reason, so callers learn only that the load failed.
    return ParseJsonText(text, document) && LoadDocument(document, machine, statesOnly, nullptr);
}

std::shared_ptr<StateMachine> StateMachineLibrary::Find(std::string_view name) const
{
    const auto it = machines.find(name);
    return it == machines.end() ? nullptr : it->second;
}

bool StateMachineLibrary::LoadDocument(const rapidjson::Document& document,
                                       std::shared_ptr<StateMachine>& machine, bool statesOnly,
                                       std::string* why)
{
    std::optional<std::string> name = Json::ReadString(document, "Name");
    if (!name)
    {
        return Kiv::RefusedFiles::Refuse(why, "it has no string \"Name\"");
    }
    // The cache is asked before anything is written to the caller's machine, so on a hit only the
    // pointer changes. The rest of the document is not checked, and statesOnly has no influence: a
    // name first loaded with states only is returned in that form to a later full load.
    if (std::shared_ptr<StateMachine> cached = Find(*name))
    {
        machine = std::move(cached);
        return true;
    }
    if (!machine)
    {
        machine = std::make_shared<StateMachine>();
    }
    machine->Name = *name;
    const std::optional<std::int32_t> kind = Json::ReadInt(document, "TypeID");
    if (!kind)
    {
        return Kiv::RefusedFiles::Refuse(why, "it has no integer \"TypeID\"");
    }
    // Must be set before the states and transitions are read, as their readers choose the object
    // types by it.
    machine->TypeID = *kind;
    if (statesOnly)
    {
        ReadStatesOnly(document, *machine);
    }
    else if (std::string problem = ReadFull(document, *machine); !problem.empty())
    {
        return Kiv::RefusedFiles::Refuse(why, std::move(problem));
    }
    // Find returned null for this name above, so emplace inserts a new entry. The cache and the
    // caller share the same machine from here on.
    machines.emplace(std::move(*name), machine);
    return true;
}
}  // namespace Kiv
