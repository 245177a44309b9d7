/*
 * Turns the members of a parsed JSON document into checked C++ values, or throws an ImportError
 * that tells where the bad value sits. The lookups find a member by key, enter that key as a scope
 * and hand the value to the matching check, which knows no keys itself and relies on the open
 * scopes for its message. The scopes form a stack of path pieces in `keys`, so they have to end in
 * the reverse order of their creation.
 */
#include "platform/vui/ReadContext.h"

#include <cmath>
#include <cstdio>

#include "platform/vui/Color.h"

namespace Kiv::Vui
{
namespace
{
// %g keeps six significant digits, so 0.5 prints as 0.5 and 1000000 as 1e+06, well within the 32
// bytes.
std::string NumberText(double number)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", number);
    return text;
}
}  // namespace

void ReadContext::Fail(std::string_view message) const
{
    std::string text = fileName;
    text += ": ";
    // The path is put into the text before the throw, because unwinding ends the scopes and takes
    // their keys away.
    const std::string path = KeyPath();
    if (!path.empty())
    {
        text += path;
        text += ": ";
    }
    text += message;
    throw ImportError(text);
}

std::string ReadContext::KeyPath() const
{
    std::string path;
    for (const std::string& key : keys)
    {
        // An index attaches straight to the key before it: the pieces nodes, [2] and type give
        // nodes[2].type.
        if (!path.empty() && key.front() != '[')
        {
            path += '.';
        }
        path += key;
    }
    return path;
}

ReadContext::Scope::Scope(ReadContext& context, std::string_view key) : context(context)
{
    context.keys.emplace_back(key);
}

ReadContext::Scope::Scope(ReadContext& context, std::size_t index) : context(context)
{
    std::string key(1, '[');
    key += std::to_string(index);
    key += ']';
    context.keys.push_back(std::move(key));
}

ReadContext::Scope::~Scope()
{
    // Removes the last piece whichever scope runs this, hence the strict nesting.
    context.keys.pop_back();
}

void ReadContext::ExpectObject(const Value& value, std::initializer_list<std::string_view> allowed)
{
    if (!value.IsObject())
    {
        Fail("must be an object");
    }
    for (const auto& member : value.GetObject())
    {
        const std::string_view key(member.name.GetString(), member.name.GetStringLength());
        bool known = false;
        for (const std::string_view name : allowed)
        {
            known = known || name == key;
        }
        if (!known)
        {
            // The offending key joins the path, so the error reads like "nodes[2].colour: unknown
            // key". It is cut to 64 bytes to keep a huge key from swelling the message.
            Scope scope(*this, key.substr(0, 64));
            Fail("unknown key");
        }
    }
}

const ReadContext::Value* ReadContext::Member(const Value& object, std::string_view key)
{
    // The key is referenced with its explicit length, so the view needs no terminator and nothing
    // is copied. The value must already be known to be an object.
    const auto it = object.FindMember(
        Value(rapidjson::StringRef(key.data(), static_cast<rapidjson::SizeType>(key.size()))));
    return it == object.MemberEnd() ? nullptr : &it->value;
}

std::string ReadContext::AsString(const Value& value, std::size_t maxBytes)
{
    if (!value.IsString())
    {
        Fail("must be a string");
    }
    // The limit counts bytes, not characters: an é in UTF-8 uses up two.
    if (value.GetStringLength() > maxBytes)
    {
        Fail("longer than " + std::to_string(maxBytes) + " bytes");
    }
    return std::string(value.GetString(), value.GetStringLength());
}

float ReadContext::AsNumber(const Value& value, double min, double max)
{
    if (!value.IsNumber())
    {
        Fail("must be a number");
    }
    const double number = value.GetDouble();
    // NaN compares false with both bounds, so only the finite test stops it. The range is checked
    // before narrowing to float.
    if (!std::isfinite(number) || number < min || number > max)
    {
        Fail("must lie between " + NumberText(min) + " and " + NumberText(max));
    }
    return static_cast<float>(number);
}

bool ReadContext::AsBool(const Value& value)
{
    if (!value.IsBool())
    {
        Fail("must be true or false");
    }
    return value.GetBool();
}

std::uint32_t ReadContext::AsColor(const Value& value)
{
    std::uint32_t color = 0;
    if (!value.IsString() || !ParseColor(std::string_view(value.GetString(), value.GetStringLength()), color))
    {
        Fail("must be a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
    }
    return color;
}

std::string ReadContext::RequiredString(const Value& object, std::string_view key, std::size_t maxBytes)
{
    // Entered before the lookup, so that "is missing" names the absent key. The optional readers
    // enter it only once the member is found.
    Scope scope(*this, key);
    const Value* value = Member(object, key);
    if (value == nullptr)
    {
        Fail("is missing");
    }
    return AsString(*value, maxBytes);
}

std::string ReadContext::OptionalString(const Value& object, std::string_view key, std::string_view fallback,
                                        std::size_t maxBytes)
{
    const Value* value = Member(object, key);
    // Only an absent member takes the fallback, which is returned without the length check. An
    // explicit JSON null is present and fails as not being a string.
    if (value == nullptr)
    {
        return std::string(fallback);
    }
    Scope scope(*this, key);
    return AsString(*value, maxBytes);
}

float ReadContext::RequiredNumber(const Value& object, std::string_view key, double min, double max)
{
    Scope scope(*this, key);
    const Value* value = Member(object, key);
    if (value == nullptr)
    {
        Fail("is missing");
    }
    return AsNumber(*value, min, max);
}

float ReadContext::OptionalNumber(const Value& object, std::string_view key, float fallback, double min,
                                  double max)
{
    const Value* value = Member(object, key);
    if (value == nullptr)
    {
        return fallback;
    }
    Scope scope(*this, key);
    return AsNumber(*value, min, max);
}

bool ReadContext::OptionalBool(const Value& object, std::string_view key, bool fallback)
{
    const Value* value = Member(object, key);
    if (value == nullptr)
    {
        return fallback;
    }
    Scope scope(*this, key);
    return AsBool(*value);
}

const ReadContext::Value* ReadContext::OptionalArray(const Value& object, std::string_view key,
                                                     std::size_t maxCount)
{
    const Value* value = Member(object, key);
    if (value == nullptr)
    {
        return nullptr;
    }
    Scope scope(*this, key);
    if (!value->IsArray())
    {
        Fail("must be an array");
    }
    if (value->Size() > maxCount)
    {
        Fail("holds more than " + std::to_string(maxCount) + " entries");
    }
    // Points into the parsed document. The scope of the key ends here, so a caller walking the
    // entries has to enter the key again, then each index, to get full paths in errors.
    return value;
}
}  // namespace Kiv::Vui
