/*
 * Keeps the operation records of script types and answers lookups by type identity, by name and by
 * schema. A registration passes through AddRecord, which makes the default instance and enters the
 * indexes; value types then gain a display record and node types a place in their schema sets. The
 * indexes hold positions in the deques, and lookups hand out references or pointers into them.
 * Registration has to come before use, because FindType throws for an unknown type.
 */
#include "engine/script/ScriptTypeRegistry.h"

#include <atomic>
#include <cerrno>

#include "engine/core/Logging.h"
#include "engine/script/ScriptErrors.h"
#include "engine/script/ScriptGraphSchema.h"

ScriptTypeRegistry& ScriptTypeRegistry::Get()
{
    static ScriptTypeRegistry* const registry = new ScriptTypeRegistry();
    // Set before the internal registrations run: registering a node type constructs its default
    // instance, whose pins come back here.
    static std::atomic<bool> internalTypesRegistered{false};
    // The exchange returns the old flag, so the first call alone registers the internal types. A
    // nested call from a node's pins sees true and gets the partly filled registry instead of
    // starting the registration again. Doing this work in the constructor would re-enter the
    // initialisation of the static above.
    if (!internalTypesRegistered.exchange(true))
    {
        registry->RegisterInternalTypes();
    }
    return *registry;
}

ScriptTypeRegistry::ScriptTypeRegistry()
{
    // This must not reach Get(), whose static is still being initialised; creating a null pointer
    // value does not.
    RegisterBuiltinType();
}

void ScriptTypeRegistry::RegisterBuiltinType()
{
    ScriptTypeInfo record{
        .name = "Null",
        .type = std::type_index(typeid(std::nullptr_t)),
        .size = sizeof(std::nullptr_t),
        .alignment = static_cast<std::int32_t>(alignof(std::nullptr_t)),
        .defaultInstance = nullptr,
        .Create = []() -> void* { return new std::nullptr_t(); },
        .Destroy = [](void* instance) { delete static_cast<std::nullptr_t*>(instance); },
        .Copy = [](const void*, void* destination) { *static_cast<std::nullptr_t*>(destination) = nullptr; },
        .Serialize = &Kiv::Script::SerializeFixedSize<sizeof(std::nullptr_t)>,
        .Deserialize = &Kiv::Script::DeserializeFixedSize<sizeof(std::nullptr_t)>};
    AddRecord(std::move(record));
}

std::size_t ScriptTypeRegistry::AddRecord(ScriptTypeInfo record)
{
    // Create runs before the tables are touched, so a constructor that throws leaves no half-made
    // entry.
    record.defaultInstance = record.Create();
    const std::size_t index = records.size();
    // try_emplace keeps an existing entry, but the record is appended regardless. "Null" takes
    // position 0 and "Any" position 1 with the same type: the type still leads to 0, while the
    // name "Any" leads to 1.
    recordByType.try_emplace(record.type, index);
    recordByName.try_emplace(record.name, index);
    records.push_back(std::move(record));
    return index;
}

void ScriptTypeRegistry::AddValueType(ScriptTypeInfo record, ScriptPinTypeInfo pinType)
{
    AddRecord(std::move(record));
    const std::size_t index = pinTypes.size();
    pinTypeByName.try_emplace(pinType.name, index);
    // "Null" has no display record from the constructor, so the null-pointer type maps here to the
    // one for "Any".
    pinTypeByType.try_emplace(pinType.type, index);
    pinTypes.push_back(std::move(pinType));
}

void ScriptTypeRegistry::AddNodeType(ScriptTypeInfo record)
{
    const std::type_index type = record.type;
    AddRecord(std::move(record));
    // For a class registered twice this is the first record, not the one just added. Create stored
    // the instance as a ScriptGraphNode pointer, which makes the cast below valid.
    const ScriptTypeInfo& owner = FindType(type);
    for (const std::type_index& schema :
         GetNodeSchemas(static_cast<const ScriptGraphNode*>(owner.defaultInstance)))
    {
        schemaSets[schema].insert(type);
    }
}

const ScriptTypeInfo& ScriptTypeRegistry::FindType(std::type_index type) const
{
    const auto it = recordByType.find(type);
    if (it == recordByType.end())
    {
        KIV_LOG_ERROR("Script type {} was never registered", type.name());
        // Has to throw: the next line would otherwise dereference the end iterator.
        Kiv::Script::ThrowInvalidKey();
    }
    return records[it->second];
}

const ScriptTypeInfo* ScriptTypeRegistry::FindTypeByName(std::string_view name) const
{
    const auto it = recordByName.find(name);
    return it == recordByName.end() ? nullptr : &records[it->second];
}

const ScriptTypeInfo* ScriptTypeRegistry::FindValueTypeByName(std::string_view name) const
{
    return FindPinTypeByName(name) == nullptr ? nullptr : FindTypeByName(name);
}

const ScriptPinTypeInfo* ScriptTypeRegistry::FindPinType(std::type_index type) const
{
    const auto it = pinTypeByType.find(type);
    return it == pinTypeByType.end() ? nullptr : &pinTypes[it->second];
}

const ScriptPinTypeInfo* ScriptTypeRegistry::FindPinTypeByName(std::string_view name) const
{
    const auto it = pinTypeByName.find(name);
    return it == pinTypeByName.end() ? nullptr : &pinTypes[it->second];
}

void* ScriptTypeRegistry::Create(std::type_index type) const
{
    return FindType(type).Create();
}

void ScriptTypeRegistry::Destroy(std::type_index type, void* instance) const
{
    FindType(type).Destroy(instance);
}

void ScriptTypeRegistry::Copy(std::type_index type, const void* source, void* destination) const
{
    const ScriptTypeInfo& record = FindType(type);
    // Node types have no copy function; the destination is then left as it was.
    if (record.Copy == nullptr)
    {
        KIV_LOG_ERROR("Script type {} cannot be copied", record.name);
        return;
    }
    record.Copy(source, destination);
}

int ScriptTypeRegistry::Deserialize(std::type_index type, std::span<const std::uint8_t> bytes,
                                    void* instance) const
{
    const ScriptTypeInfo& record = FindType(type);
    // Node types have no byte form and give EINVAL.
    return record.Deserialize == nullptr ? EINVAL : record.Deserialize(bytes, instance);
}

void* ScriptTypeRegistry::GetDefaultInstance(std::type_index type) const
{
    return FindType(type).defaultInstance;
}

const std::unordered_set<std::type_index>* ScriptTypeRegistry::GetSchemaTypes(std::type_index schema) const
{
    const auto it = schemaSets.find(schema);
    return it == schemaSets.end() ? nullptr : &it->second;
}

bool ScriptTypeRegistry::IsInSchema(std::type_index schema, std::type_index nodeType) const
{
    const auto* types = GetSchemaTypes(schema);
    // An unknown schema counts as having no members.
    return types != nullptr && types->contains(nodeType);
}
