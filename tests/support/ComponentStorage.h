#pragma once
#include <cstring>
#include <iomanip>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/math/Vector4.h"

class Actor;

// Components in storage of a chosen content. Actor::CreateZeroed fills a component's storage with zeros
// before constructing it, but the optimiser may drop that filling, and then a member without a starting
// value in its class holds whatever the allocator left there. Built here on a filling of 0xA5 bytes, such a
// member reads that pattern instead, in every build; its readings then differ from those of the same
// component built on zeros.
namespace ComponentStorage
{
inline constexpr unsigned char Zeros = 0x00;
inline constexpr unsigned char Pattern = 0xA5;

struct Destroy
{
    template <typename T>
    void operator()(T* component) const
    {
        component->~T();
        ::operator delete(static_cast<void*>(component));
    }
};

template <typename T>
using Built = std::unique_ptr<T, Destroy>;

// Constructs T(owner, args...) in new storage whose every byte holds `filling`.
template <typename T, typename... Args>
Built<T> BuildOn(unsigned char filling, Actor* owner, Args&&... args)
{
    void* memory = ::operator new(sizeof(T));
    std::memset(memory, filling, sizeof(T));
    // The filling is a store to an object whose life has not begun: without this the optimiser may drop it.
    asm volatile("" : : "r"(memory) : "memory");
    try
    {
        return Built<T>(::new (memory) T(owner, std::forward<Args>(args)...));
    }
    catch (...)
    {
        ::operator delete(memory);
        throw;
    }
}

// What a component shows of itself, one "name=value" line per reading, so that two readings compare as
// text and a difference names its member. Pointers are compared by value: read only those that are null or
// point at something both builds share.
class Readings
{
public:
    template <typename V>
    Readings& operator()(const char* name, const V& value)
    {
        text << name << '=';
        Write(value);
        text << '\n';
        return *this;
    }

    std::string Text() const { return text.str(); }

private:
    template <typename V>
    void Write(const V& value)
    {
        if constexpr (std::is_enum_v<V>)
        {
            text << static_cast<long long>(value);
        }
        else if constexpr (std::is_same_v<V, bool>)
        {
            // The byte itself: a bool the filling reached need not read as either value.
            text << static_cast<int>(*reinterpret_cast<const unsigned char*>(&value));
        }
        else if constexpr (std::is_floating_point_v<V>)
        {
            text << std::setprecision(9) << value;
        }
        else if constexpr (std::is_integral_v<V>)
        {
            text << +value;
        }
        else if constexpr (std::is_pointer_v<V>)
        {
            text << static_cast<const void*>(value);
        }
        else if constexpr (std::is_same_v<V, std::string>)
        {
            text << '"' << value << '"';
        }
        else
        {
            WriteMaths(value);
        }
    }

    void WriteMaths(const CommonUtilities::Vector3<float>& value)
    {
        text << std::setprecision(9) << value.x << ' ' << value.y << ' ' << value.z;
    }
    void WriteMaths(const CommonUtilities::Vector4<float>& value)
    {
        text << std::setprecision(9) << value.x << ' ' << value.y << ' ' << value.z << ' ' << value.w;
    }
    void WriteMaths(const CommonUtilities::Matrix4x4<float>& value)
    {
        for (const float element : value.m)
        {
            text << std::setprecision(9) << element << ' ';
        }
    }

    std::ostringstream text;
};
}  // namespace ComponentStorage
