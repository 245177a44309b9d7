#include "engine/world/level/LevelVisuals.h"

#include <fmt/format.h>
#include <rapidjson/document.h>

#include "engine/assets/RefusedFiles.h"

namespace
{
using rapidjson::Value;

// The member's value when the object has it and it is an object, else null.
const Value* FindObject(const Value& object, const char* key)
{
    const auto it = object.FindMember(key);
    return it != object.MemberEnd() && it->value.IsObject() ? &it->value : nullptr;
}

// A string member; the text ends at its first NUL, like the path it becomes.
void ReadString(const Value& object, const char* key, std::string& out)
{
    const auto it = object.FindMember(key);
    if (it != object.MemberEnd() && it->value.IsString())
    {
        out = it->value.GetString();
    }
}

// A number written with a fraction or an exponent, within the float range; anything else leaves out alone.
void ReadFloat(const Value& object, const char* key, float& out)
{
    const auto it = object.FindMember(key);
    if (it != object.MemberEnd() && it->value.IsFloat())
    {
        out = it->value.GetFloat();
    }
}
}  // namespace

LevelVisuals ReadLevelVisuals(std::string_view text, std::string_view levelName,
                              const CloudLayers& layersInForce, std::string* refusal)
{
    LevelVisuals visuals;
    visuals.clouds = layersInForce;
    rapidjson::Document document;
    // The iterative parser keeps deep nesting off the stack.
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (document.HasParseError() || !document.IsObject())
    {
        if (refusal != nullptr)
        {
            *refusal = document.HasParseError() ? Kiv::RefusedFiles::JsonParseError(document)
                                                : "its top level is not an object";
        }
        return visuals;
    }
    const auto found = document.FindMember(
        Value(rapidjson::StringRef(levelName.data(), static_cast<rapidjson::SizeType>(levelName.size()))));
    if (found == document.MemberEnd() || !found->value.IsObject())
    {
        return visuals;
    }
    const Value& entry = found->value;
    ReadString(entry, "skybox", visuals.skybox);
    ReadString(entry, "cubemap", visuals.cubemap);
    ReadString(entry, "lut", visuals.colorGradingLut);
    if (const Value* fog = FindObject(entry, "fog"))
    {
        visuals.hasFog = true;
        ReadFloat(*fog, "density", visuals.fogDensity);
        ReadFloat(*fog, "height", visuals.fogHeight);
    }
    if (const Value* clouds = FindObject(entry, "clouds"))
    {
        visuals.hasClouds = true;
        for (std::size_t i = 0; i < visuals.clouds.size(); ++i)
        {
            const std::string key = fmt::format("layer{}", i + 1);
            if (const Value* layer = FindObject(*clouds, key.c_str()))
            {
                ReadFloat(*layer, "height", visuals.clouds[i].height);
                ReadFloat(*layer, "speed", visuals.clouds[i].speed);
                ReadFloat(*layer, "distance", visuals.clouds[i].distance);
            }
        }
    }
    return visuals;
}
