#pragma once
#include <cstdint>
#include <span>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

#include "engine/script/ScriptTypeInfo.h"

// One owned instance of a registered script type plus its type record. Values cannot be copied
// implicitly: they are moved, swapped, or copied explicitly with CopyTo. The type is fixed at
// construction; only Swap and moves exchange types.
class ScriptValue
{
public:
    // A value of the null type ("Null").
    ScriptValue();
    // A fresh default value of a registered type.
    explicit ScriptValue(std::type_index type);
    ScriptValue(const ScriptValue&) = delete;
    ScriptValue& operator=(const ScriptValue&) = delete;
    ScriptValue(ScriptValue&& other) noexcept;
    ScriptValue& operator=(ScriptValue&& other) noexcept;
    ~ScriptValue();

    void Swap(ScriptValue& other) noexcept;
    // Reads a byte form into the value; ignored for null-typed values.
    void LoadBytes(std::span<const std::uint8_t> bytes);
    // Copies this value onto other when both have the same record and it is concrete.
    bool CopyTo(ScriptValue& other) const;

    const ScriptTypeInfo* GetType() const { return type; }
    void* GetStorage() { return storage; }
    const void* GetStorage() const { return storage; }

    template <typename T>
    bool Is() const
    {
        if constexpr (std::is_same_v<T, std::nullptr_t>)
        {
            return false;  // a value of the null type never matches a wanted type
        }
        else
        {
            return type != nullptr && type->type == std::type_index(typeid(T));
        }
    }
    // The instance as a T, or null when the value is not of type T.
    template <typename T>
    T* As()
    {
        return Is<T>() ? static_cast<T*>(storage) : nullptr;
    }
    template <typename T>
    const T* As() const
    {
        return Is<T>() ? static_cast<const T*>(storage) : nullptr;
    }

private:
    void Release();

    void* storage = nullptr;
    const ScriptTypeInfo* type = nullptr;
};
