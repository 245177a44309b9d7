// ScriptGraphEditor::LoadGraph: the reader of BSON graph files.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <exception>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/assets/RefusedFiles.h"
#include "engine/core/BsonNesting.h"
#include "engine/core/Logging.h"
#include "engine/script/PureNodeChains.h"
#include "engine/script/ScriptGraph.h"
#include "engine/script/ScriptGraphEditor.h"
#include "engine/script/ScriptGraphEventNode.h"
#include "engine/script/ScriptTypeRegistry.h"

namespace
{
using Json = nlohmann::json;

// Thrown for a document that is no valid graph file; caught by LoadGraph.
struct BadGraphFile : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Accepts any kind of value: a number or array where a document belongs is refused like a missing
// key. The returned reference points into the document and lives as long as it does.
const Json& Require(const Json& document, const char* key)
{
    if (!document.is_object())
    {
        throw BadGraphFile(fmt::format("expected a document holding \"{}\"", key));
    }
    const auto it = document.find(key);
    if (it == document.end())
    {
        throw BadGraphFile(fmt::format("missing \"{}\"", key));
    }
    return *it;
}

// On a value that is not an object, find gives end(), so the answer is null and nothing is thrown.
const Json* Optional(const Json& document, const char* key)
{
    const auto it = document.find(key);
    return it == document.end() ? nullptr : &*it;
}

// Returns a reference into the parsed document, not a copy, so the document must outlive its use.
const std::string& ReadString(const Json& value, const char* what)
{
    if (!value.is_string())
    {
        throw BadGraphFile(fmt::format("\"{}\" is not a string", what));
    }
    return value.get_ref<const std::string&>();
}

// Any BSON number, or a boolean; doubles are truncated and everything is taken as a signed 32-bit value.
std::int32_t ReadInt(const Json& value, const char* what)
{
    if (value.is_boolean())
    {
        return value.get<bool>() ? 1 : 0;
    }
    if (value.is_number_float())
    {
        const double number = value.get<double>();
        // Both bounds are exclusive because the cast drops the fraction: -2147483648.9 passes and
        // becomes -2147483648. NaN fails both comparisons, so the negated test refuses it too.
        // Casting a double outside the range would be undefined behaviour.
        if (!(number > -2147483649.0 && number < 2147483648.0))
        {
            throw BadGraphFile(fmt::format("\"{}\" is out of range", what));
        }
        return static_cast<std::int32_t>(number);
    }
    if (value.is_number_unsigned())
    {
        // Keeps the low 32 bits without a range check: 4294967295 becomes -1.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value.get<std::uint64_t>()));
    }
    if (value.is_number_integer())
    {
        // Wraps in the same way, unlike the double branch, which refuses large values: 4294967297
        // becomes 1.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value.get<std::int64_t>()));
    }
    throw BadGraphFile(fmt::format("\"{}\" is not a number", what));
}

// Whole numbers and booleans go through ReadInt, so a coordinate stored as the integer 5 reads as
// 5.0, and the 32-bit wrapping applies to it.
float ReadFloat(const Json& value, const char* what)
{
    if (value.is_number_float())
    {
        return static_cast<float>(value.get<double>());
    }
    return static_cast<float>(ReadInt(value, what));
}

// Stricter than ReadInt: the number 1 is refused here, while ReadInt takes true as 1.
bool ReadBool(const Json& value, const char* what)
{
    if (!value.is_boolean())
    {
        throw BadGraphFile(fmt::format("\"{}\" is not a boolean", what));
    }
    return value.get<bool>();
}

// Hands the same value back, so the check can stand directly in a range-for header.
const Json& ReadArray(const Json& value, const char* what)
{
    if (!value.is_array())
    {
        throw BadGraphFile(fmt::format("\"{}\" is not an array", what));
    }
    return value;
}

// A byte array is a BSON array of numbers, one byte each.
std::vector<std::uint8_t> ReadBytes(const Json& value, const char* what)
{
    std::vector<std::uint8_t> bytes;
    // ReadArray throws before anything is reserved, so the loop below can walk the value knowing
    // it is an array.
    bytes.reserve(ReadArray(value, what).size());
    for (const Json& element : value)
    {
        // Only the low 8 bits are kept: 200 stays 200, -1 becomes 255 and 256 becomes 0. An
        // element that is no number or boolean refuses the whole file.
        bytes.push_back(static_cast<std::uint8_t>(ReadInt(element, what)));
    }
    return bytes;
}

// A registered value type named by a pin's "datatype", or null when absent, empty or unknown.
const ScriptTypeInfo* FindDataType(const Json& pin)
{
    // A "datatype" of the wrong kind gives null here instead of throwing, unlike the required
    // keys. The caller treats null as "no type given".
    const Json* datatype = Optional(pin, "datatype");
    if (datatype == nullptr || !datatype->is_string() || datatype->get_ref<const std::string&>().empty())
    {
        return nullptr;
    }
    return ScriptTypeRegistry::Get().FindValueTypeByName(datatype->get_ref<const std::string&>());
}

// The reason of a refusal goes to the caller that asked for it, which names the file; without one, the log
// has it.
bool RefuseGraph(std::string* why, std::string reason)
{
    if (why == nullptr)
    {
        KIV_LOG_ERROR("The script graph file was refused: {}", reason);
        return false;
    }
    return Kiv::RefusedFiles::Refuse(why, std::move(reason));
}
}  // namespace

// Reads in dependency order: variables first, because variable nodes refer to them by name, then
// nodes with their pins, then edges, which need both end nodes. The finished graph is checked for
// pure node chains, and only then are the nodes told that loading is over.
bool ScriptGraphEditor::LoadGraph(std::span<const std::uint8_t> bytes, std::string* why)
{
    // Comes before any check of the bytes, so the previous content is gone even when the file
    // turns out to be refused.
    ClearGraph();
    try
    {
        // Checked on the raw bytes before parsing, because the BSON parser recurses for each
        // nested document and deep nesting could exhaust the stack.
        if (!Kiv::BsonNestingWithin(bytes))
        {
            throw BadGraphFile(fmt::format("documents nest deeper than {} levels", Kiv::MaxBsonDepth));
        }
        // The first flag makes the parser refuse bytes left over after the document; the second
        // makes it throw on errors, which the catch below turns into a refusal.
        const Json document = Json::from_bson(bytes.begin(), bytes.end(), true, true);
        if (!document.is_object())
        {
            throw BadGraphFile("the file is not one document");
        }
        const ScriptTypeRegistry& registry = ScriptTypeRegistry::Get();

        if (const Json* variables = Optional(document, "variables"))
        {
            for (const Json& variable : ReadArray(*variables, "variables"))
            {
                const std::string& name = ReadString(Require(variable, "name"), "name");
                const std::string& typeName = ReadString(Require(variable, "type"), "type");
                const std::vector<std::uint8_t> value = ReadBytes(Require(variable, "value"), "value");
                // Only value types: a node type's name can never become a variable.
                const ScriptTypeInfo* type = registry.FindValueTypeByName(typeName);
                if (type == nullptr)
                {
                    // Returns instead of throwing: an exception would reach the catch below, which
                    // clears what was built so far.
                    return RefuseGraph(
                        why, fmt::format("the variable {} has the unknown type {}; reading stopped there",
                                         name, typeName));
                }
                AddVariable(name, type->type);
                ScriptGraphVariable* added = graph.FindVariable(name);
                // The file's bytes go into the default value before the reset, so that the reset
                // works from them.
                added->GetDefaultValue().LoadBytes(value);
                added->ResetToDefault();
            }
        }

        // Edges name nodes by the ids in the file, while the graph works with the ids of the nodes
        // it creates. This map joins the two for the duration of the load; its pointers do not own
        // the nodes.
        std::unordered_map<std::int32_t, ScriptGraphNode*> nodesByFileId;
        if (const Json* nodes = Optional(document, "nodes"))
        {
            for (const Json& nodeDocument : ReadArray(*nodes, "nodes"))
            {
                const std::int32_t fileId = ReadInt(Require(nodeDocument, "id"), "id");
                const std::string& typeName = ReadString(Require(nodeDocument, "type"), "type");
                const Json& position = Require(nodeDocument, "pos");
                const float x = ReadFloat(Require(position, "x"), "x");
                const float y = ReadFloat(Require(position, "y"), "y");

                const ScriptTypeInfo* type = registry.FindTypeByName(typeName);
                if (type == nullptr)
                {
                    return RefuseGraph(
                        why,
                        fmt::format("the node type {} is not registered; reading stopped there", typeName));
                }
                ScriptGraphNode* node = CreateNode(type->type);
                if (node == nullptr)
                {
                    return RefuseGraph(
                        why,
                        fmt::format("the graph refused a node of type {}; reading stopped there", typeName));
                }
                // Variable nodes only. A missing "var" is no error and leaves the node without an
                // assignment from the file.
                if (node->GetNodeKind() == 2)
                {
                    if (const Json* variableName = Optional(nodeDocument, "var"))
                    {
                        SetNodeVariable(node->GetId(), ReadString(*variableName, "var"));
                    }
                }
                // Asks for the class, not the node kind, so everything derived from the event base
                // is registered. Without "evt" the name passed on is empty.
                if (dynamic_cast<ScriptGraphEventNode*>(node) != nullptr)
                {
                    const Json* eventName = Optional(nodeDocument, "evt");
                    const std::string name =
                        eventName == nullptr ? std::string() : ReadString(*eventName, "evt");
                    if (!RegisterEntryPoint(*node, name))
                    {
                        return RefuseGraph(
                            why,
                            fmt::format("the entry point {} is already taken; reading stopped there", name));
                    }
                }
                // Clears dynamic pins the node may have made while being created. Their names
                // would otherwise be taken, and the pins of the same name in the file would be
                // skipped below.
                node->RemoveAllDynamicPins();
                node->SetPosition({x, y});

                if (const Json* pins = Optional(nodeDocument, "pins"))
                {
                    for (const Json& pinDocument : ReadArray(*pins, "pins"))
                    {
                        const std::string& pinName = ReadString(Require(pinDocument, "name"), "name");
                        const bool dynamic = ReadBool(Require(pinDocument, "dynamic"), "dynamic");
                        const ScriptTypeInfo* dataType = FindDataType(pinDocument);
                        ScriptGraphPin* pin = nullptr;
                        if (dynamic)
                        {
                            // "type" and "direction" are required for dynamic pins only; other
                            // pins keep what their node class gave them. Above 0 means exec and
                            // input: type 0 with direction 1 makes a data input.
                            const bool exec = ReadInt(Require(pinDocument, "type"), "type") > 0;
                            const PinDirection direction =
                                ReadInt(Require(pinDocument, "direction"), "direction") > 0
                                    ? PinDirection::Input
                                    : PinDirection::Output;
                            std::int32_t pinId = -1;
                            // The new pin is fetched by id, not by pinName, because a node's hook
                            // may rename it on insertion. A data pin without a known type starts
                            // as nullptr_t.
                            const bool added =
                                exec ? AddDynamicExecPin(node->GetId(), pinName, direction, pinId)
                                     : AddDynamicDataPin(node->GetId(), pinName, direction,
                                                         dataType == nullptr
                                                             ? std::type_index(typeid(std::nullptr_t))
                                                             : dataType->type,
                                                         pinId);
                            // A pin the node's flags do not allow, or a name it already uses, is skipped.
                            pin = added ? node->FindPin(pinId) : nullptr;
                        }
                        else
                        {
                            pin = node->FindPinByName(pinName);
                        }
                        // Also covers a static pin name the node does not have. The rest of the
                        // entry, its value included, is passed over and loading goes on.
                        if (pin == nullptr)
                        {
                            continue;
                        }
                        // Exec pins carry no value type. A wildcard is typed through the editor,
                        // and another dynamic pin is set directly. A static pin with a fixed type
                        // keeps it whatever the file says.
                        if (dataType != nullptr && !pin->IsExec())
                        {
                            if (pin->IsWildcard())
                            {
                                SetPinType(pin->GetId(), dataType->type);
                            }
                            else if (pin->IsDynamic())
                            {
                                pin->SetValueType(dataType->type);
                            }
                        }
                        // Has to follow the typing above, since the bytes are loaded into the
                        // value the pin holds for its type.
                        if (const Json* value = Optional(pinDocument, "value"))
                        {
                            pin->GetValue().LoadBytes(ReadBytes(*value, "value"));
                        }
                    }
                }
                // Comes after the pins, so an override of LoadCustomData finds them in place. Its
                // result is not examined: the base returns false simply for having no custom data.
                if (const Json* custom = Optional(nodeDocument, "custom"))
                {
                    node->LoadCustomData(ReadBytes(*custom, "custom"));
                }
                // With a duplicate file id the first node keeps the entry. The later node stays in
                // the graph, but edges using that id go to the first.
                nodesByFileId.try_emplace(fileId, node);
            }
        }

        if (const Json* edges = Optional(document, "edges"))
        {
            for (const Json& edge : ReadArray(*edges, "edges"))
            {
                const std::string& fromPin = ReadString(Require(edge, "fromPin"), "fromPin");
                const std::int32_t fromNode = ReadInt(Require(edge, "fromNode"), "fromNode");
                const std::string& toPin = ReadString(Require(edge, "toPin"), "toPin");
                const std::int32_t toNode = ReadInt(Require(edge, "toNode"), "toNode");
                const auto from = nodesByFileId.find(fromNode);
                const auto to = nodesByFileId.find(toNode);
                // An edge whose end node is unknown is dropped and does not refuse the file; the
                // same goes for an unknown pin name below.
                if (from == nodesByFileId.end() || to == nodesByFileId.end())
                {
                    continue;
                }
                const ScriptGraphPin* first = from->second->FindPinByName(fromPin);
                const ScriptGraphPin* second = to->second->FindPinByName(toPin);
                if (first != nullptr && second != nullptr)
                {
                    // The result is ignored, so a link the editor refuses is left out and the
                    // remaining edges are still read.
                    LinkPins(first->GetId(), second->GetId());
                }
            }
        }
    }
    catch (const std::exception& e)
    {
        // Covers malformed and truncated BSON as well: the file is refused as a whole.
        ClearGraph();
        return RefuseGraph(why, e.what());
    }

    std::string problem;
    // Can only run once the edges exist. Reading a linked input runs its pure source node first,
    // so a cycle of such nodes would never come to an end. This stands outside the try block and
    // therefore clears the graph itself.
    if (!Kiv::Script::CheckPureNodeChains(graph, problem))
    {
        ClearGraph();
        return RefuseGraph(why, problem);
    }

    // Runs last, so each node's hook sees the complete graph: pins, values, custom data and links.
    // Every refusal above returns before this point, so a partly read graph never gets these
    // calls.
    for (const auto& [id, node] : graph.GetNodes())
    {
        node->OnGraphLoaded();
    }
    return true;
}
