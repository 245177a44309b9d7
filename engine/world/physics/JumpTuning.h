#pragma once
#include <filesystem>

namespace Kiv
{
// The jump of a character: three gravities (rising, apex hang, falling) derived from a height and two
// times, read from and written to the jump tuning file "Configuration/P_JumpVariables.json".
struct JumpTuning
{
    float jumpHeight = 500.0f;            // cm, "myJumpHeight"
    float jumpTimeToPeak = 0.5f;          // s, "myJumpTimeToPeak"
    float jumpTimeToDescent = 0.6f;       // s, "myJumpTimeToDescent"
    float secondJumpHeight = 160.0f;      // cm
    float secondJumpSpeed = 0.0f;         // derived
    float secondRisingGravity = 0.0f;     // derived
    float secondFallingGravity = 0.0f;    // derived
    float jumpSpeed = 0.0f;               // derived
    float risingGravity = 0.0f;           // derived, negative
    float fallingGravity = 0.0f;          // derived, negative
    float apexHangThreshold = 30.0f;      // cm/s, "myApexHangThreshhold"
    float apexGravityMultiplier = 0.09f;  // "myApexGravityMultiplier"
    float riseGravity = 0.0f;             // derived: rise gravity multiplier x rising gravity
    float riseGravityMultiplier = 9.0f;

    // Speeds and gravities from the heights and times; a time that is not positive counts as its default.
    void Derive();
    // The gravity for a vertical speed: rise gravity going up, the apex gravity within the hang
    // threshold below zero, the falling gravity below that.
    float GravityFor(float verticalSpeed) const;
    // One integration step of the vertical speed, clamped to -2000 below and 1.2 x jump speed above.
    float Integrate(float verticalSpeed, float dt) const;

    // Reads the five tuning members present in the file (numbers only; anything else is skipped, and so are
    // times of 0 or less and values beyond the float range). A file that is no JSON, or nests deeper than
    // the reading limit, changes nothing. False, with "Error opening file for reading" on standard error,
    // when the file cannot be opened.
    bool Load(const std::filesystem::path& path);
    // Rewrites the tuning members present in the file, keeping every other member, pretty-printed with
    // four spaces. False when the file cannot be read, parsed or written, or a value to write is not
    // finite; the file is then left as it was (unless writing itself failed).
    bool Save(const std::filesystem::path& path) const;
};
}  // namespace Kiv
