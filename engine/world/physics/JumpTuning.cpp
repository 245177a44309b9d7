#include "engine/world/physics/JumpTuning.h"

#include <rapidjson/document.h>
#include <rapidjson/filereadstream.h>
#include <rapidjson/filewritestream.h>
#include <rapidjson/prettywriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>

namespace Kiv
{
namespace
{
struct Member
{
    const char* key;
    float JumpTuning::*field;
    bool positiveOnly;  // times: the gravities divide by them
};

constexpr Member kMembers[] = {
    {"myJumpHeight", &JumpTuning::jumpHeight, false},
    {"myJumpTimeToPeak", &JumpTuning::jumpTimeToPeak, true},
    {"myJumpTimeToDescent", &JumpTuning::jumpTimeToDescent, true},
    {"myApexHangThreshhold", &JumpTuning::apexHangThreshold, false},
    {"myApexGravityMultiplier", &JumpTuning::apexGravityMultiplier, false},
};

constexpr float DefaultTimeToPeak = 0.5f;
constexpr float DefaultTimeToDescent = 0.6f;

// A time the gravities can divide by: positive and finite, else the default.
float UsableTime(float seconds, float fallback)
{
    return seconds > 0.0f && std::isfinite(seconds) ? seconds : fallback;
}

// Opens and parses the file; false (with the message) when it cannot be opened. A parse failure leaves
// the document with its error set.
bool ReadDocument(const std::filesystem::path& path, rapidjson::Document& document)
{
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr)
    {
        std::cerr << "Error opening file for reading: " << std::strerror(errno) << '\n';
        return false;
    }
    char buffer[256];
    rapidjson::FileReadStream stream(file, buffer, sizeof(buffer));
    document.ParseStream(stream);
    std::fclose(file);
    return true;
}
}  // namespace

void JumpTuning::Derive()
{
    const float tp = UsableTime(jumpTimeToPeak, DefaultTimeToPeak);
    const float td = UsableTime(jumpTimeToDescent, DefaultTimeToDescent);
    jumpSpeed = 2.0f * jumpHeight / tp;
    risingGravity = -2.0f * jumpHeight / (tp * tp);
    fallingGravity = -2.0f * jumpHeight / (td * td);
    secondJumpSpeed = 2.0f * secondJumpHeight / tp;
    secondRisingGravity = -2.0f * secondJumpHeight / (tp * tp);
    secondFallingGravity = -2.0f * secondJumpHeight / (td * td);
    riseGravity = riseGravityMultiplier * risingGravity;
}

float JumpTuning::GravityFor(float vy) const
{
    if (vy > 0.0f)
    {
        return riseGravity;
    }
    if (vy >= -apexHangThreshold)
    {
        return apexGravityMultiplier * risingGravity;
    }
    return fallingGravity;
}

float JumpTuning::Integrate(float vy, float dt) const
{
    vy += GravityFor(vy) * dt;
    if (vy < -2000.0f)
    {
        return -2000.0f;
    }
    return std::min(vy, 1.2f * jumpSpeed);
}

bool JumpTuning::Load(const std::filesystem::path& path)
{
    rapidjson::Document document;
    if (!ReadDocument(path, document))
    {
        return false;
    }
    if (document.HasParseError() || !document.IsObject())
    {
        return true;
    }
    for (const Member& member : kMembers)
    {
        const auto it = document.FindMember(member.key);
        if (it == document.MemberEnd() || !it->value.IsNumber())
        {
            continue;
        }
        // A value beyond the float range, or a jump time of 0 or less, keeps the value in force.
        const double value = it->value.GetDouble();
        if (!(std::fabs(value) <= std::numeric_limits<float>::max()) || (member.positiveOnly && value <= 0.0))
        {
            continue;
        }
        this->*member.field = static_cast<float>(value);
    }
    return true;
}

bool JumpTuning::Save(const std::filesystem::path& path) const
{
    rapidjson::Document document;
    if (!ReadDocument(path, document))
    {
        return false;
    }
    if (document.HasParseError() || !document.IsObject())
    {
        return false;
    }
    for (const Member& member : kMembers)
    {
        const auto it = document.FindMember(member.key);
        if (it != document.MemberEnd())
        {
            it->value.SetDouble(static_cast<double>(this->*member.field));
        }
    }
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
    {
        std::cerr << "Error opening file for writing: " << std::strerror(errno) << '\n';
        return false;
    }
    char buffer[256];
    rapidjson::FileWriteStream stream(file, buffer, sizeof(buffer));
    rapidjson::PrettyWriter<rapidjson::FileWriteStream> writer(stream);
    writer.SetIndent(' ', 4);
    document.Accept(writer);
    stream.Flush();
    const bool ok = std::fclose(file) == 0;
    return ok;
}
}  // namespace Kiv
