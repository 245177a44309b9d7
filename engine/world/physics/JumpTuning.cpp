/*
 * Turns a jump height and two times into launch speeds and gravities, and steps a vertical speed
 * with them. Derive fills the derived fields, GravityFor picks one of them by speed, and Integrate
 * applies it for one time step. Load and Save move five source values between the struct and a
 * JSON file through one shared table. Load does not call Derive, so Derive has to run after it
 * before the new values affect a jump.
 */
#include "engine/world/physics/JumpTuning.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/assets/RefusedFiles.h"
#include "engine/world/TuningDocument.h"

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

// The keys have to match the file letter for letter, odd spelling included. The second jump height
// and the rise multiplier have no row, so Load and Save leave them alone.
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
}  // namespace

// With the defaults (500 cm, 0.5 s, 0.6 s) jumpSpeed is 2 * 500 / 0.5 = 2000, risingGravity -1000
// / 0.25 = -4000, fallingGravity about -2778 and riseGravity 9 * -4000 = -36000. The source times
// stay as they are even when a default stands in for them.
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
    // A speed of exactly 0 lands here too. With the defaults, speeds from 0 down to -30 get 0.09 *
    // -4000 = -360.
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
    // With a jumpSpeed of 2000 the cap is 2400. Until Derive has run jumpSpeed is 0, which would
    // cut every upward speed to 0.
    return std::min(vy, 1.2f * jumpSpeed);
}

bool JumpTuning::Load(const std::filesystem::path& path)
{
    rapidjson::Document document;
    bool parsed = false;
    if (!ReadTuningDocument(path, document, parsed))
    {
        return false;
    }
    if (!parsed || !document.IsObject())
    {
        return true;
    }
    std::string skipped;
    const auto skip = [&skipped](const char* key, const char* why)
    { skipped += (skipped.empty() ? "\"" : ", \"") + std::string(key) + "\" " + why; };
    for (const Member& member : kMembers)
    {
        const auto it = document.FindMember(member.key);
        if (it == document.MemberEnd())
        {
            continue;
        }
        if (!it->value.IsNumber())
        {
            skip(member.key, "is not a number");
            continue;
        }
        // A value beyond the float range, or a jump time of 0 or less, keeps the value in force.
        const double value = it->value.GetDouble();
        // The negated comparison also catches NaN, and it comes before the cast because a double
        // outside the float range has no defined float value.
        if (!(std::fabs(value) <= std::numeric_limits<float>::max()))
        {
            skip(member.key, "is beyond the float range");
            continue;
        }
        if (member.positiveOnly && value <= 0.0)
        {
            skip(member.key, "is not above zero");
            continue;
        }
        this->*member.field = static_cast<float>(value);
    }
    if (!skipped.empty())
    {
        RefusedFiles::ReportPartial("Tuning file", path, skipped, "those values keep their defaults");
    }
    return true;
}

bool JumpTuning::Save(const std::filesystem::path& path) const
{
    rapidjson::Document document;
    bool parsed = false;
    if (!ReadTuningDocument(path, document, parsed) || !parsed || !document.IsObject())
    {
        return false;
    }
    for (const Member& member : kMembers)
    {
        // A key the file lacks is not added, so the file keeps its own set of members.
        const auto it = document.FindMember(member.key);
        if (it != document.MemberEnd())
        {
            it->value.SetDouble(static_cast<double>(this->*member.field));
        }
    }
    return WriteTuningDocument(path, document);
}
}  // namespace Kiv
