/*
 * Owns one heap instance of a script type together with a pointer to the registry record that can
 * destroy, copy or load it. The two pointers are set, moved, swapped and cleared as a pair. A
 * moved-from value has both null, and loading or copying it does nothing.
 */
#include "engine/script/ScriptValue.h"

#include <utility>

#include "engine/script/ScriptTypeRegistry.h"

ScriptValue::ScriptValue() : ScriptValue(std::type_index(typeid(std::nullptr_t))) {}

ScriptValue::ScriptValue(std::type_index valueType)
{
    // Throws for an unregistered type before anything is allocated.
    const ScriptTypeInfo& record = ScriptTypeRegistry::Get().FindType(valueType);
    storage = record.Create();
    type = &record;
}

ScriptValue::ScriptValue(ScriptValue&& other) noexcept
    : storage(std::exchange(other.storage, nullptr)), type(std::exchange(other.type, nullptr))
{
}

ScriptValue& ScriptValue::operator=(ScriptValue&& other) noexcept
{
    // Without this check, self-assignment would destroy the instance and leave the value empty.
    if (this != &other)
    {
        Release();
        storage = std::exchange(other.storage, nullptr);
        type = std::exchange(other.type, nullptr);
    }
    return *this;
}

ScriptValue::~ScriptValue()
{
    Release();
}

void ScriptValue::Release()
{
    if (storage != nullptr && type != nullptr && type->defaultInstance != nullptr)
    {
        type->Destroy(storage);
    }
    storage = nullptr;
    type = nullptr;
}

void ScriptValue::Swap(ScriptValue& other) noexcept
{
    std::swap(storage, other.storage);
    std::swap(type, other.type);
}

void ScriptValue::LoadBytes(std::span<const std::uint8_t> bytes)
{
    if (type == nullptr || !type->IsConcrete() || type->Deserialize == nullptr)
    {
        return;
    }
    type->Deserialize(bytes, storage);
}

bool ScriptValue::CopyTo(ScriptValue& other) const
{
    // Comparing record pointers suffices because FindType gives one record per type. Differing
    // types are not converted, and a moved-from target fails the comparison, so its null storage
    // is not written.
    if (type == nullptr || !type->IsConcrete() || other.type != type || type->Copy == nullptr)
    {
        return false;
    }
    type->Copy(storage, other.storage);
    return true;
}
