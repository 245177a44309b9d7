/*
 * Turns single members of a parsed JSON object into settings values, and its arrays into curves.
 * Each read looks its member up through Present, so a missing member and a null one are treated
 * alike and leave the caller's value as it was. Numbers then pass through FloatValue or IntValue,
 * which limit them to the target type before the cast. Type errors of the JSON library are not
 * caught here. A single value or vector is assigned only after it has been read completely, while
 * a curve is cleared first and refilled element by element.
 */
#include "engine/render/ParticleSystemFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

using Json = nlohmann::json;

namespace
{

// The member when it is present and not null; else null.
const Json* Present(const Json& object, const char* key)
{
    // Anything but an object has no members, so asking it for one gives null and no error.
    if (!object.is_object())
    {
        return nullptr;
    }
    const auto found = object.find(key);
    // The pointer refers into the object itself, so it holds only while that JSON document lives
    // unchanged.
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

// A number (or a boolean) as a float, kept inside the float range; anything else raises the library's
// type error.
float FloatValue(const Json& value)
{
    if (value.is_number())
    {
        // Casting a double beyond the float range is undefined behaviour, so the limit comes
        // before the cast: 1e300 becomes FLT_MAX.
        const double d = value.get<double>();
        return static_cast<float>(std::clamp(d, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
    }
    return value.get<float>();
}

// A number (or a boolean) truncated toward zero and kept inside the 32-bit range; anything else raises
// the library's type error.
std::int32_t IntValue(const Json& value)
{
    constexpr double Low = std::numeric_limits<std::int32_t>::min();
    constexpr double High = std::numeric_limits<std::int32_t>::max();
    if (value.is_number_float())
    {
        // The limits apply before the cast, which would be undefined outside the 32-bit range.
        // -2.7 gives -2 and 3e9 gives 2147483647.
        return static_cast<std::int32_t>(std::clamp(std::trunc(value.get<double>()), Low, High));
    }
    // Must be tested before is_number_integer, which is also true for unsigned values. Read as a
    // signed 64-bit number, 18446744073709551615 would turn into -1; here it becomes 2147483647.
    if (value.is_number_unsigned())
    {
        return static_cast<std::int32_t>(
            std::min<std::uint64_t>(value.get<std::uint64_t>(), std::numeric_limits<std::int32_t>::max()));
    }
    if (value.is_number_integer())
    {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(value.get<std::int64_t>(),
                                                                  std::numeric_limits<std::int32_t>::min(),
                                                                  std::numeric_limits<std::int32_t>::max()));
    }
    // Booleans end up here, as do the types that the library refuses.
    return value.get<std::int32_t>();
}

// The components of a vector object, each 0 when missing. A value that is not an object raises the
// library's type error (as value() does).
void ReadComponents(const Json& value, const char* const* names, float* out, int count)
{
    if (!value.is_object())
    {
        // Called only for the type error it raises on a non-object; the result is dropped and
        // `out` stays unwritten.
        static_cast<void>(value.value(names[0], 0.0f));
    }
    for (int i = 0; i < count; ++i)
    {
        const Json* component = Present(value, names[i]);
        out[i] = component != nullptr ? FloatValue(*component) : 0.0f;
    }
}

constexpr const char* XY[] = {"x", "y"};
constexpr const char* XYZ[] = {"x", "y", "z"};
constexpr const char* XYZW[] = {"x", "y", "z", "w"};

// The elements of a present curve array, with their clamped times; null when the curve keeps its keys.
const Json* CurveArray(const Json& object, const char* key)
{
    const Json* array = Present(object, key);
    return array != nullptr && array->is_array() ? array : nullptr;
}

// A null "time" counts as missing, so {"time": null, "t": 1.7} reads "t" and gives 1 after the
// clamp.
float KeyTime(const Json& element)
{
    float time = 0.0f;
    if (const Json* t = Present(element, "time"))
    {
        time = FloatValue(*t);
    }
    else if (const Json* shortT = Present(element, "t"))
    {
        time = FloatValue(*shortT);
    }
    return std::clamp(time, 0.0f, 1.0f);
}

// The first of the keys that is present, as a float; 0 when none is.
float FirstOf(const Json& element, const char* key, const char* fallback)
{
    // The fallback is for a missing or null member only: a first key of the wrong type raises the
    // type error even when the second is good.
    if (const Json* value = Present(element, key))
    {
        return FloatValue(*value);
    }
    const Json* other = Present(element, fallback);
    return other != nullptr ? FloatValue(*other) : 0.0f;
}

}  // namespace

void ReadJsonIfPresent(const Json& object, const char* key, std::string& out)
{
    if (const Json* value = Present(object, key))
    {
        out = value->get<std::string>();
    }
}

void ReadJsonIfPresent(const Json& object, const char* key, bool& out)
{
    if (const Json* value = Present(object, key))
    {
        // Stricter than the numeric reads: only true and false are accepted, and a 0 or 1 raises
        // the type error.
        out = value->get<bool>();
    }
}

void ReadJsonIfPresent(const Json& object, const char* key, float& out)
{
    if (const Json* value = Present(object, key))
    {
        out = FloatValue(*value);
    }
}

void ReadJsonIfPresent(const Json& object, const char* key, std::int32_t& out)
{
    if (const Json* value = Present(object, key))
    {
        out = IntValue(*value);
    }
}

void ReadJsonIfPresent(const Json& object, const char* key, CommonUtilities::Vector2<float>& out)
{
    if (const Json* value = Present(object, key))
    {
        float v[2];
        ReadComponents(*value, XY, v, 2);
        // Assigned as a whole: {"x": 3} gives (3, 0) and does not keep the old y, while a type
        // error in either component leaves `out` untouched.
        out = {v[0], v[1]};
    }
}

void ReadJsonIfPresent(const Json& object, const char* key, CommonUtilities::Vector3<float>& out)
{
    if (const Json* value = Present(object, key))
    {
        float v[3];
        ReadComponents(*value, XYZ, v, 3);
        out = {v[0], v[1], v[2]};
    }
}

void ReadJsonIfPresent(const Json& object, const char* key, CommonUtilities::Vector4<float>& out)
{
    if (const Json* value = Present(object, key))
    {
        float v[4];
        ReadComponents(*value, XYZW, v, 4);
        out = {v[0], v[1], v[2], v[3]};
    }
}

void ReadCurveJson(const Json& object, const char* key, CommonUtilities::Curve<float>& curve)
{
    const Json* array = CurveArray(object, key);
    if (array == nullptr)
    {
        return;
    }
    // Cleared before any element is read, so an empty array leaves the curve without keys, and a
    // type error halfway leaves just the keys added before it.
    curve.Clear();
    for (const Json& element : *array)
    {
        if (!element.is_object())
        {
            continue;
        }
        const Json* value = Present(element, "value");
        if (value == nullptr)
        {
            value = Present(element, "v");
        }
        if (value != nullptr)
        {
            curve.AddKey(KeyTime(element), FloatValue(*value));
        }
    }
}

void ReadCurveJson(const Json& object, const char* key,
                   CommonUtilities::Curve<CommonUtilities::Vector2<float>>& curve)
{
    const Json* array = CurveArray(object, key);
    if (array == nullptr)
    {
        return;
    }
    curve.Clear();
    for (const Json& element : *array)
    {
        if (!element.is_object())
        {
            continue;
        }
        float v[2];
        const Json* value = Present(element, "value");
        // Without "value" the element itself serves as the vector, so {"t": 0.5, "x": 2} adds (2,
        // 0) at 0.5. Unlike the one-number curve, an object with no components at all still adds a
        // key, at (0, 0).
        ReadComponents(value != nullptr ? *value : element, XY, v, 2);
        curve.AddKey(KeyTime(element), {v[0], v[1]});
    }
}

void ReadCurveJson(const Json& object, const char* key,
                   CommonUtilities::Curve<CommonUtilities::Vector4<float>>& curve)
{
    const Json* array = CurveArray(object, key);
    if (array == nullptr)
    {
        return;
    }
    curve.Clear();
    for (const Json& element : *array)
    {
        if (!element.is_object())
        {
            continue;
        }
        CommonUtilities::Vector4<float> colour;
        // Inside "value" only "x", "y", "z" and "w" are looked up; the colour letters count only
        // directly on the element.
        if (const Json* value = Present(element, "value"))
        {
            float v[4];
            ReadComponents(*value, XYZW, v, 4);
            colour = {v[0], v[1], v[2], v[3]};
        }
        else
        {
            // Each channel picks its key by itself, so the two namings may mix: {"r": 1, "y": 0.5}
            // gives (1, 0.5, 0, 0). Alpha is 0 as well when it is left out.
            colour = {FirstOf(element, "r", "x"), FirstOf(element, "g", "y"), FirstOf(element, "b", "z"),
                      FirstOf(element, "a", "w")};
        }
        curve.AddKey(KeyTime(element), colour);
    }
}
