#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/math/Vector2.h"
#include "engine/script/NodeFlags.h"
#include "engine/script/NodeGraphObject.h"
#include "engine/script/NodeResult.h"
#include "engine/script/ScriptGraphPin.h"
#include "engine/script/StringHash.h"

class ScriptGraph;

// Base of every script node. Owns the node's pins (with an index by name), its flags, editor position,
// error message and latent handle, and gives node classes pin construction, typed reads through the
// graph, typed writes, exits through named exec pins and failures with a message.
class ScriptGraphNode : public NodeGraphObject
{
public:
    ScriptGraphNode() = default;
    ~ScriptGraphNode() override = default;

    virtual std::string_view GetName() const = 0;
    virtual std::string_view GetTitle() const { return GetName(); }
    virtual std::string_view GetCategory() const = 0;
    // Clears the error message, then executes.
    virtual void Enter(NodeResult& result, std::int32_t entryPinId, bool resumed);
    // Base: Finished without leaving through a pin.
    virtual void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed);
    // 0 event, 1 custom event, 2 variable node, 5 ordinary node.
    virtual std::int32_t GetNodeKind() const { return 5; }
    // Base: renames the new pin "Pin_{id}".
    virtual void OnDynamicPinAdded(ScriptGraphPin& pin);
    virtual void OnDynamicPinRemoved(ScriptGraphPin& pin);
    virtual void OnPinTypeChanged(ScriptGraphPin& pin);
    virtual void OnGraphLoaded();
    // Base: no custom data (empties the array, returns false).
    virtual bool SaveCustomData(std::vector<std::uint8_t>& bytes);
    virtual bool LoadCustomData(std::span<const std::uint8_t> bytes);
    virtual void RemovePin(std::int32_t pinId);
    virtual void RenamePin(std::int32_t pinId, std::string_view newName);
    virtual void RemoveAllDynamicPins();
    // Result {kind, id of the named exec pin}.
    virtual void ExitOnPin(NodeResult& result, std::string_view pinName, NodeResultKind kind);
    // Stores the message and gives {Error, 0}.
    virtual void Fail(NodeResult& result, std::string_view message);

    // Pin construction for node constructors.
    ScriptGraphPin& AddExecPin(std::string name, PinDirection direction);
    ScriptGraphPin& AddDataPin(std::string name, std::type_index valueType, PinDirection direction);
    template <typename T>
    ScriptGraphPin& AddDataPin(std::string name, PinDirection direction)
    {
        return AddDataPin(std::move(name), std::type_index(typeid(T)), direction);
    }
    ScriptGraphPin& AddWildcardPin(std::string name, PinDirection direction,
                                   std::unordered_set<std::type_index> allowedTypes,
                                   std::type_index initialType = std::type_index(typeid(std::nullptr_t)));
    // Dynamic pins, allowed by the node's flags. Return the new pin's id, or -1 when the flags do not
    // allow the pin or its name is already used by another pin of the node.
    std::int32_t AddDynamicDataPin(std::string name, std::type_index valueType, PinDirection direction);
    std::int32_t AddDynamicExecPin(std::string name, PinDirection direction);
    ScriptGraphPin& InsertPin(ScriptGraphPin pin);

    // The pin of that id or name; one the node does not have is a programming error (std::out_of_range).
    ScriptGraphPin& GetPin(std::int32_t pinId);
    ScriptGraphPin& GetPinByName(std::string_view name);
    ScriptGraphPin* FindPin(std::int32_t pinId);
    ScriptGraphPin* FindPinByName(std::string_view name);
    bool HasPin(std::string_view name) const;
    const std::unordered_map<std::int32_t, ScriptGraphPin>& GetPins() const { return pins; }
    std::unordered_map<std::int32_t, ScriptGraphPin>& GetPins() { return pins; }
    bool HasExecPins() const { return hasExecPins; }

    // The pin that supplies the named pin's value: the pin itself when unlinked, else the output at the
    // other end of its first edge (a pure source node runs first); null when absent or the source failed.
    const ScriptGraphPin* GetInputSource(std::string_view name);
    const ScriptGraphPin* GetInputSource(const ScriptGraphPin& pin);

    // Typed reads and writes; the value's type must be T exactly.
    template <typename T>
    bool ReadPin(std::string_view name, T& out)
    {
        return ReadFromSource(GetInputSource(name), out);
    }
    template <typename T>
    bool ReadPinValue(const ScriptGraphPin& pin, T& out)
    {
        if (pin.HasEdges())
        {
            return ReadFromSource(GetInputSource(pin), out);
        }
        if (const T* value = pin.GetValue().As<T>())
        {
            out = *value;
            return true;
        }
        return false;
    }
    template <typename T>
    bool WritePin(std::string_view name, const T& value)
    {
        ScriptGraphPin* pin = FindPinByName(name);
        return pin != nullptr && WritePin(*pin, value);
    }
    template <typename T>
    bool WritePin(ScriptGraphPin& pin, const T& value)
    {
        T* stored = pin.GetValue().As<T>();
        if (stored == nullptr)
        {
            return false;
        }
        *stored = value;
        return true;
    }

    std::string_view GetErrorMessage() const { return errorMessage; }
    void SetErrorMessage(std::string_view message) { errorMessage.assign(message); }
    std::uint32_t GetLatentHandle() const { return latentHandle; }
    void SetLatentHandle(std::uint32_t handle) { latentHandle = handle; }
    void AddFlags(std::uint32_t bits) { flags |= bits; }
    bool HasFlag(std::uint32_t bits) const { return (flags & bits) != 0; }
    std::uint32_t GetFlags() const { return flags; }
    ScriptGraph* GetGraph() const { return graph; }
    void SetGraph(ScriptGraph* owner) { graph = owner; }
    const CommonUtilities::Vector2<float>& GetPosition() const { return position; }
    void SetPosition(const CommonUtilities::Vector2<float>& newPosition) { position = newPosition; }

private:
    template <typename T>
    bool ReadFromSource(const ScriptGraphPin* source, T& out)
    {
        if (source != nullptr)
        {
            if (const T* value = source->GetValue().As<T>())
            {
                out = *value;
                return true;
            }
        }
        errorMessage = "Failed to read pin value!";
        return false;
    }
    bool AllowsDynamicPin(PinKind kind, PinDirection direction) const;

    std::uint32_t latentHandle = 0;
    bool hasExecPins = false;
    ScriptGraph* graph = nullptr;
    std::unordered_map<std::int32_t, ScriptGraphPin> pins;
    std::uint32_t flags = NodeFlags::None;
    CommonUtilities::Vector2<float> position;
    std::string errorMessage;
    std::unordered_map<std::string, std::int32_t, Kiv::Script::StringHash, std::equal_to<>> nameIndex;
};
