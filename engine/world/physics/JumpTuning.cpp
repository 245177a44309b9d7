#include "engine/world/physics/JumpTuning.h"

#include <rapidjson/document.h>
#include <rapidjson/filereadstream.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>

#include "engine/core/BoundedJson.h"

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

// Opens and parses the file; false (with the message) when it cannot be opened. `parsed` tells whether the
// text was JSON nested no deeper than the reading limit.
bool ReadDocument(const std::filesystem::path& path, rapidjson::Document& document, bool& parsed)
{
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr)
    {
        std::cerr << "Error opening file for reading: " << std::strerror(errno) << '\n';
        return false;
    }
    char buffer[256];
    rapidjson::FileReadStream stream(file, buffer, sizeof(buffer));
    parsed = !ParseJsonBounded<rapidjson::kParseDefaultFlags>(document, stream).IsError();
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
    bool parsed = false;
    if (!ReadDocument(path, document, parsed))
    {
        return false;
    }
    if (!parsed || !document.IsObject())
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
    bool parsed = false;
    if (!ReadDocument(path, document, parsed))
    {
        return false;
    }
    if (!parsed || !document.IsObject())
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
    // Written out in memory first: a value the writer refuses (not finite) must not leave the file cut
    // short.
    rapidjson::StringBuffer text;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(text);
    writer.SetIndent(' ', 4);
    if (!document.Accept(writer))
    {
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
    {
        std::cerr << "Error opening file for writing: " << std::strerror(errno) << '\n';
        return false;
    }
    const bool written = std::fwrite(text.GetString(), 1, text.GetSize(), file) == text.GetSize();
    return std::fclose(file) == 0 && written;
}
}  // namespace Kiv
