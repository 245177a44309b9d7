#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <typeindex>
#include <vector>

// The operation record of one registered script type (value type or node type). Records live in the
// type registry for the life of the process and never move, so values keep a plain pointer to theirs.
struct ScriptTypeInfo
{
    using CreateFn = void* (*)();
    using DestroyFn = void (*)(void* instance);
    using CopyFn = void (*)(const void* source, void* destination);
    using SerializeFn = void (*)(const void* instance, std::vector<std::uint8_t>& bytes);
    // Returns 0, or an error number (ERANGE for too many bytes, EINVAL for a missing instance). Callers
    // do not act on it; the value is always left in a defined state.
    using DeserializeFn = int (*)(std::span<const std::uint8_t> bytes, void* instance);

    std::string name;
    std::type_index type;
    std::uint64_t size = 0;
    std::int32_t alignment = 0;
    void* defaultInstance = nullptr;
    CreateFn Create = nullptr;
    DestroyFn Destroy = nullptr;
    CopyFn Copy = nullptr;  // absent for node types
    SerializeFn Serialize = nullptr;
    DeserializeFn Deserialize = nullptr;

    // False for the null-pointer type ("Null" and "Any"): such values carry nothing and copy nowhere.
    bool IsConcrete() const { return type != std::type_index(typeid(std::nullptr_t)); }
};
