#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

// Typed member reads shared by the animation file readers. In these files a float is a number written
// with a fraction or an exponent that fits a 32-bit float; an integer literal is not a float.
namespace Kiv::AnimationJson
{
// The member, or null when the value is not an object or lacks the key.
const rapidjson::Value* Find(const rapidjson::Value& object, std::string_view key);

const rapidjson::Value* FindString(const rapidjson::Value& object, std::string_view key);
const rapidjson::Value* FindArray(const rapidjson::Value& object, std::string_view key);
const rapidjson::Value* FindObject(const rapidjson::Value& object, std::string_view key);

// Present and of that type, else nothing. Strings end at their first zero byte.
std::optional<std::string> ReadString(const rapidjson::Value& object, std::string_view key);
std::optional<std::int32_t> ReadInt(const rapidjson::Value& object, std::string_view key);
std::optional<std::uint32_t> ReadUint(const rapidjson::Value& object, std::string_view key);
std::optional<float> ReadFloat(const rapidjson::Value& object, std::string_view key);
std::optional<bool> ReadBool(const rapidjson::Value& object, std::string_view key);
}  // namespace Kiv::AnimationJson
