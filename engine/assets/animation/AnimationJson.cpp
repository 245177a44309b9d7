/*
 * Looks up members of RapidJSON objects by key and hands them over only when they have the type
 * asked for. All lookups go through Find, so a value that is not an object, a missing key and a
 * member of another type give the same empty answer. The Find functions return pointers into the
 * document, valid only while it lives unchanged; the Read functions return copies.
 */
#include "engine/assets/animation/AnimationJson.h"

namespace Kiv::AnimationJson
{
const rapidjson::Value* Find(const rapidjson::Value& object, std::string_view key)
{
    if (!object.IsObject())
    {
        return nullptr;
    }
    // The key is borrowed with its length, so the view needs no terminating zero.
    const auto it = object.FindMember(
        rapidjson::Value(rapidjson::StringRef(key.data(), static_cast<unsigned>(key.size()))));
    return it == object.MemberEnd() ? nullptr : &it->value;
}

const rapidjson::Value* FindString(const rapidjson::Value& object, std::string_view key)
{
    const rapidjson::Value* member = Find(object, key);
    return member != nullptr && member->IsString() ? member : nullptr;
}

const rapidjson::Value* FindArray(const rapidjson::Value& object, std::string_view key)
{
    const rapidjson::Value* member = Find(object, key);
    return member != nullptr && member->IsArray() ? member : nullptr;
}

const rapidjson::Value* FindObject(const rapidjson::Value& object, std::string_view key)
{
    const rapidjson::Value* member = Find(object, key);
    return member != nullptr && member->IsObject() ? member : nullptr;
}

std::optional<std::string> ReadString(const rapidjson::Value& object, std::string_view key)
{
    const rapidjson::Value* member = FindString(object, key);
    if (member == nullptr)
    {
        return std::nullopt;
    }
    return std::string(member->GetString());  // cut at a zero byte, like the names callers pass
}

// Only integer literals that fit 32 signed bits are read: 2147483648 and 3.0 both give nothing.
std::optional<std::int32_t> ReadInt(const rapidjson::Value& object, std::string_view key)
{
    const rapidjson::Value* member = Find(object, key);
    if (member == nullptr || !member->IsInt())
    {
        return std::nullopt;
    }
    return member->GetInt();
}

// A literal such as 7 is read by this and by ReadInt alike, while -1 gives nothing here.
std::optional<std::uint32_t> ReadUint(const rapidjson::Value& object, std::string_view key)
{
    const rapidjson::Value* member = Find(object, key);
    if (member == nullptr || !member->IsUint())
    {
        return std::nullopt;
    }
    return member->GetUint();
}

std::optional<float> ReadFloat(const rapidjson::Value& object, std::string_view key)
{
    const rapidjson::Value* member = Find(object, key);
    // Integer literals are parsed without the double flag, so IsFloat rejects them.
    if (member == nullptr || !member->IsFloat())
    {
        return std::nullopt;
    }
    // IsFloat has checked the range, so the cast can round but not overflow: 1e39 never gets here.
    return static_cast<float>(member->GetDouble());
}

std::optional<bool> ReadBool(const rapidjson::Value& object, std::string_view key)
{
    const rapidjson::Value* member = Find(object, key);
    if (member == nullptr || !member->IsBool())
    {
        return std::nullopt;
    }
    return member->GetBool();
}
}  // namespace Kiv::AnimationJson
