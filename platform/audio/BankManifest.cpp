/*
 * Turns a bank's JSON text into a BankManifest or refuses it whole. Parse checks the syntax, the
 * format and the version in that order before it reads any list, so a file of another kind or
 * version is reported as such and not by its first odd member. Below it, one reader per kind of
 * object validates values and throws Malformed with a message saying where the trouble is, which
 * Parse turns into a Result. Members with unknown names are ignored, and references by name, such
 * as an effect's parameter or an event's bus, are not resolved here.
 */
#include "platform/audio/BankManifest.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace Kiv::Platform::Audio
{
namespace
{
using Json = nlohmann::json;

// Carries a reader's message up to Parse, whose second try block catches this type alone. Readers
// must therefore check a value's kind before converting it, because the JSON library's own type
// errors would pass that block.
struct Malformed : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Null means the member is absent. A member written as JSON null is present, so it fails the
// callers' kind checks instead of taking their fallback. The pointer leads into the parsed
// document and is good only while that lives.
const Json* Member(const Json& object, const char* name)
{
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

std::string RequiredString(const Json& object, const char* name, const std::string& where)
{
    const Json* value = Member(object, name);
    // The order matters: get_ref throws on a value that is not a string, so the kind is tested
    // first.
    if (value == nullptr || !value->is_string() || value->get_ref<const std::string&>().empty())
    {
        throw Malformed(where + ": \"" + name + "\" must be a non-empty string");
    }
    return value->get<std::string>();
}

std::string OptionalString(const Json& object, const char* name, const std::string& fallback,
                           const std::string& where)
{
    const Json* value = Member(object, name);
    if (value == nullptr)
    {
        return fallback;
    }
    if (!value->is_string())
    {
        throw Malformed(where + ": \"" + name + "\" must be a string");
    }
    return value->get<std::string>();
}

float OptionalNumber(const Json& object, const char* name, float fallback, const std::string& where)
{
    const Json* value = Member(object, name);
    if (value == nullptr)
    {
        return fallback;
    }
    // Whole numbers pass as well as fractions; a quoted number does not.
    if (!value->is_number() || !std::isfinite(value->get<double>()))
    {
        throw Malformed(where + ": \"" + name + "\" must be a finite number");
    }
    return value->get<float>();
}

bool OptionalBool(const Json& object, const char* name, bool fallback, const std::string& where)
{
    const Json* value = Member(object, name);
    if (value == nullptr)
    {
        return fallback;
    }
    if (!value->is_boolean())
    {
        throw Malformed(where + ": \"" + name + "\" must be true or false");
    }
    return value->get<bool>();
}

const Json& OptionalArray(const Json& object, const char* name, const std::string& where)
{
    // Static because a reference to it is returned; callers can loop over a missing member without
    // a test of their own.
    static const Json empty = Json::array();
    const Json* value = Member(object, name);
    if (value == nullptr)
    {
        return empty;
    }
    if (!value->is_array())
    {
        throw Malformed(where + ": \"" + name + "\" must be an array");
    }
    return *value;
}

void RequirePrefix(const std::string& text, std::string_view prefix, const std::string& where)
{
    // A text shorter than the prefix compares unequal, so "bus" is refused where "bus:/" is
    // required, while "bus:/" alone passes.
    if (text.compare(0, prefix.size(), prefix) != 0)
    {
        throw Malformed(where + ": \"" + text + "\" must start with \"" + std::string(prefix) + "\"");
    }
}

ParameterDefinition ReadParameter(const Json& json, const std::string& where)
{
    if (!json.is_object())
    {
        throw Malformed(where + ": a parameter must be an object");
    }
    ParameterDefinition parameter;
    parameter.name = RequiredString(json, "name", where);
    // The name is read first so that the messages for the remaining members can include it.
    const std::string at = where + " parameter \"" + parameter.name + "\"";
    parameter.minimum = OptionalNumber(json, "min", 0.0f, at);
    parameter.maximum = OptionalNumber(json, "max", 1.0f, at);
    // Falls back to the minimum just read, so a range of 2 to 5 without a default starts at 2.
    parameter.defaultValue = OptionalNumber(json, "default", parameter.minimum, at);
    parameter.seekSpeed = OptionalNumber(json, "seekSpeed", 0.0f, at);
    // Fallback values are checked too: "min" 2 without a "max" is refused, since the maximum is
    // then 1.
    if (parameter.maximum < parameter.minimum || parameter.defaultValue < parameter.minimum ||
        parameter.defaultValue > parameter.maximum || parameter.seekSpeed < 0.0f)
    {
        throw Malformed(at + ": needs min <= default <= max and a seek speed of 0 or more");
    }
    return parameter;
}

EffectDefinition ReadEffect(const Json& json, const std::string& where)
{
    if (!json.is_object())
    {
        throw Malformed(where + ": an effect must be an object");
    }
    EffectDefinition effect;
    const std::string type = RequiredString(json, "type", where);
    if (type == "volume")
    {
        effect.kind = EffectKind::Volume;
    }
    else if (type == "lowpass")
    {
        effect.kind = EffectKind::Lowpass;
    }
    else if (type == "select")
    {
        effect.kind = EffectKind::Select;
    }
    else if (type == "sustain")
    {
        effect.kind = EffectKind::Sustain;
    }
    else
    {
        throw Malformed(where + ": unknown effect type \"" + type + "\"");
    }
    effect.parameter = RequiredString(json, "parameter", where);
    // Read and range-checked for every effect type, so a volume effect with a "gainHF" of 2 is
    // refused as well.
    effect.amount = OptionalNumber(json, "gainHF", 0.1f, where);
    if (effect.amount < 0.0f || effect.amount > 1.0f)
    {
        throw Malformed(where + ": \"gainHF\" must lie in [0, 1]");
    }
    return effect;
}

EventDefinition ReadEvent(const Json& json)
{
    if (!json.is_object())
    {
        throw Malformed("an event must be an object");
    }
    EventDefinition event;
    event.path = RequiredString(json, "path", "event");
    RequirePrefix(event.path, "event:/", "event");
    const std::string where = "event \"" + event.path + "\"";

    // Both spellings may appear together and their files are joined, "sound" first: "a" with ["b",
    // "c"] gives a, b, c. The order counts, because a select effect picks by position.
    if (const Json* sound = Member(json, "sound"))
    {
        if (!sound->is_string() || sound->get_ref<const std::string&>().empty())
        {
            throw Malformed(where + ": \"sound\" must be a non-empty string");
        }
        event.sounds.push_back(sound->get<std::string>());
    }
    for (const Json& sound : OptionalArray(json, "sounds", where))
    {
        if (!sound.is_string() || sound.get_ref<const std::string&>().empty())
        {
            throw Malformed(where + ": \"sounds\" must hold non-empty strings");
        }
        event.sounds.push_back(sound.get<std::string>());
    }
    if (event.sounds.empty())
    {
        throw Malformed(where + ": needs \"sound\" or \"sounds\"");
    }
    event.bus = OptionalString(json, "bus", "bus:/", where);
    RequirePrefix(event.bus, "bus:/", where);
    event.loop = OptionalBool(json, "loop", false, where);
    event.positional = OptionalBool(json, "3d", false, where);
    event.minDistance = OptionalNumber(json, "minDistance", 1.0f, where);
    event.maxDistance = OptionalNumber(json, "maxDistance", 20.0f, where);
    event.volume = OptionalNumber(json, "volume", 1.0f, where);
    event.fadeOut = OptionalNumber(json, "fadeOut", 0.0f, where);
    // Judged after the fallbacks are in place: a "minDistance" of 30 without a "maxDistance" fails
    // against the default of 20.
    if (event.minDistance <= 0.0f || event.maxDistance < event.minDistance || event.volume < 0.0f ||
        event.fadeOut < 0.0f)
    {
        throw Malformed(where + ": needs 0 < minDistance <= maxDistance, volume >= 0 and fadeOut >= 0");
    }
    for (const Json& parameter : OptionalArray(json, "parameters", where))
    {
        event.parameters.push_back(ReadParameter(parameter, where));
    }
    for (const Json& effect : OptionalArray(json, "effects", where))
    {
        event.effects.push_back(ReadEffect(effect, where));
    }
    return event;
}
}  // namespace

Result BankManifest::Parse(std::string_view text, BankManifest& out, std::string* error)
{
    // Emptied here and again on failure, so the caller never sees earlier contents or a half-read
    // bank.
    out = BankManifest{};
    // Every refusal goes through here, which keeps message, cleared output and result together; on
    // success error is left untouched.
    auto fail = [&](Result result, const std::string& why)
    {
        if (error != nullptr)
        {
            *error = why;
        }
        out = BankManifest{};
        return result;
    };
    Json json;
    try
    {
        json = Json::parse(text.begin(), text.end());
    }
    catch (const Json::exception& parseError)
    {
        // A syntax error names the byte where it stopped; a number beyond the double's range is one too.
        return fail(Result::BankMalformed, parseError.what());
    }
    // Valid JSON may also be an array or a bare value, which has no members to look up.
    if (!json.is_object())
    {
        return fail(Result::BankMalformed, "not a JSON object");
    }
    const Json* format = Member(json, "format");
    if (format == nullptr || !format->is_string() || format->get_ref<const std::string&>() != kBankFormat)
    {
        return fail(Result::BankMalformed, std::string("\"format\" must be \"") + kBankFormat + "\"");
    }
    const Json* version = Member(json, "version");
    // The library stores 1.0 as a floating-point number, so only a version written as an integer
    // passes.
    if (version == nullptr || !version->is_number_integer())
    {
        return fail(Result::BankMalformed, "\"version\" must be an integer");
    }
    if (version->get<long long>() != kBankVersion)
    {
        return fail(Result::BankVersion,
                    "version " + std::to_string(version->get<long long>()) + " is not supported");
    }
    try
    {
        for (const Json& bus : OptionalArray(json, "buses", "bank"))
        {
            if (!bus.is_string())
            {
                throw Malformed("bank: \"buses\" must hold strings");
            }
            // Stored before its prefix is checked; a bad path does no harm, since the failure
            // empties the output.
            out.buses.push_back(bus.get<std::string>());
            RequirePrefix(out.buses.back(), "bus:/", "bank");
        }
        // Checked for kind but not stored.
        for (const Json& string : OptionalArray(json, "strings", "bank"))
        {
            if (!string.is_string())
            {
                throw Malformed("bank: \"strings\" must hold strings");
            }
        }
        for (const Json& parameter : OptionalArray(json, "parameters", "bank"))
        {
            out.parameters.push_back(ReadParameter(parameter, "bank"));
        }
        // Paths are not compared with each other, so two events with the same path both stay in
        // the list, in file order.
        for (const Json& event : OptionalArray(json, "events", "bank"))
        {
            out.events.push_back(ReadEvent(event));
        }
    }
    catch (const Malformed& malformed)
    {
        return fail(Result::BankMalformed, malformed.what());
    }
    return Result::Ok;
}
}  // namespace Kiv::Platform::Audio
