/*
 * Checks how jump tuning turns heights and times into speeds and gravities, advances a vertical
 * speed by one frame, and reads and saves its JSON file. Load fills in the inputs and Derive
 * computes the rest from them, so a changed input shows in the speeds, the gravities and Integrate
 * after Derive has run. The test files go to the system's temporary folder.
 */
#include "engine/world/physics/JumpTuning.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace
{
// The unnamed stream closes at the end of its statement, so the text is written out before the
// path is returned. A file left by an earlier run is replaced.
std::filesystem::path Write(const std::string& name, const std::string& text)
{
    const auto path = std::filesystem::temp_directory_path() / ("kiv_jump_" + name);
    std::ofstream(path) << text;
    return path;
}

std::string Read(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(JumpTuning, DefaultsDeriveTheThreeGravities)
{
    Kiv::JumpTuning t;
    t.Derive();
    // Height 500 with 0.5 s up and 0.6 s down gives a speed of 2 * 500 / 0.5 and gravities of -2 *
    // 500 over the square of each time. The second jump's values fit the same formulas and times
    // with a height of 160.
    EXPECT_FLOAT_EQ(t.jumpSpeed, 2000.0f);
    EXPECT_FLOAT_EQ(t.risingGravity, -4000.0f);
    EXPECT_NEAR(t.fallingGravity, -1000.0f / 0.36f, 0.01f);
    EXPECT_FLOAT_EQ(t.riseGravity, -36000.0f);
    EXPECT_FLOAT_EQ(t.secondJumpSpeed, 640.0f);
    EXPECT_FLOAT_EQ(t.secondRisingGravity, -1280.0f);
    EXPECT_NEAR(t.secondFallingGravity, -888.89f, 0.01f);
}

TEST(JumpTuning, IntegrationPhasesAndClamps)
{
    Kiv::JumpTuning t;
    t.Derive();
    const float dt = 1.0f / 60.0f;
    float vy = 2000.0f;
    // A rise loses 36000 / 60 = 600 a frame. The speed before the step picks the gravity, so 200
    // still loses the full 600 and ends at -400.
    for (float expected : {1400.0f, 800.0f, 200.0f, -400.0f})
    {
        vy = t.Integrate(vy, dt);
        EXPECT_NEAR(vy, expected, 0.01f);
    }
    EXPECT_NEAR(t.Integrate(vy, dt), -400.0f + t.fallingGravity * dt, 0.01f) << "falling gravity";
    EXPECT_NEAR(t.Integrate(-10.0f, dt), -10.0f + 0.09f * -4000.0f * dt, 1e-4f) << "apex hang";
    EXPECT_NEAR(t.Integrate(-30.0f, dt), -30.0f + 0.09f * -4000.0f * dt, 1e-4f) << "threshold itself hangs";
    // Falling gravity would take -1990 to about -2036, so -2000 is the limit, and a speed already
    // beyond it is brought back.
    EXPECT_FLOAT_EQ(t.Integrate(-1990.0f, dt), -2000.0f);
    EXPECT_FLOAT_EQ(t.Integrate(-5000.0f, dt), -2000.0f);
    // A multiplier of zero still brakes by 600 a frame. The result also shows that the 2000 limit
    // does not apply upwards.
    t.riseGravityMultiplier = 0.0f;
    t.Derive();
    EXPECT_FLOAT_EQ(t.Integrate(3000.0f, dt), 2400.0f);
}

TEST(JumpTuning, LoadReadsOnlyPresentNumbers)
{
    // The double h in the threshold's key is the spelling Load looks for; changing it on one side
    // alone would leave the default in place.
    const auto path = Write("load.json", R"({"myJumpHeight": 400, "myJumpTimeToPeak": "fast",
        "myApexHangThreshhold": 12.5, "other": true})");
    Kiv::JumpTuning t;
    ASSERT_TRUE(t.Load(path));
    t.Derive();
    EXPECT_FLOAT_EQ(t.jumpHeight, 400.0f);
    EXPECT_FLOAT_EQ(t.jumpTimeToPeak, 0.5f) << "a string is skipped";
    EXPECT_FLOAT_EQ(t.apexHangThreshold, 12.5f);
    EXPECT_FLOAT_EQ(t.jumpSpeed, 1600.0f);
    EXPECT_FLOAT_EQ(t.risingGravity, -800.0f / 0.25f);

    Kiv::JumpTuning untouched;
    // Load's result tells whether the file could be opened, so broken JSON still gives true and
    // leaves the values as they were.
    EXPECT_TRUE(untouched.Load(Write("broken.json", "{ \"myJumpHeight\": ")));
    EXPECT_FLOAT_EQ(untouched.jumpHeight, 500.0f);

    testing::internal::CaptureStderr();
    EXPECT_FALSE(untouched.Load("/nonexistent/P_JumpVariables.json"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error opening file for reading: " + std::string(std::strerror(ENOENT)) + "\n");
}

// The gravities divide by the two times: a time of 0 or less in the file keeps the default, so the jump
// stays finite.
TEST(JumpTuning, NonPositiveOrHugeTimesKeepTheDefault)
{
    // 1e300 is positive but too large for a float, so it is turned down just like zero and the
    // negative time.
    for (const char* text : {R"({"myJumpTimeToPeak": 0, "myJumpTimeToDescent": -0.5})",
                             R"({"myJumpTimeToPeak": 0.0, "myJumpTimeToDescent": 1e300})"})
    {
        Kiv::JumpTuning t;
        ASSERT_TRUE(t.Load(Write("times.json", text)));
        EXPECT_FLOAT_EQ(t.jumpTimeToPeak, 0.5f) << text;
        EXPECT_FLOAT_EQ(t.jumpTimeToDescent, 0.6f) << text;
        t.Derive();
        EXPECT_FLOAT_EQ(t.jumpSpeed, 2000.0f) << text;
        EXPECT_NEAR(t.fallingGravity, -1000.0f / 0.36f, 0.01f) << text;
    }
    // Set to zero another way (the tuning panel): the derivation still uses the defaults.
    Kiv::JumpTuning t;
    t.jumpTimeToPeak = 0.0f;
    t.jumpTimeToDescent = -1.0f;
    t.Derive();
    EXPECT_FLOAT_EQ(t.risingGravity, -4000.0f);
    EXPECT_TRUE(std::isfinite(t.Integrate(100.0f, 1.0f / 60.0f)));
}

TEST(JumpTuning, SaveRewritesOnlyPresentMembersPrettyPrinted)
{
    const auto path =
        Write("save.json", R"({"name": "player", "myJumpHeight": 400, "myJumpTimeToDescent": 1})");
    Kiv::JumpTuning t;
    t.jumpHeight = 400.0f;
    t.jumpTimeToDescent = 0.6f;
    // The file has no member for the peak time, so none is added, while the unrelated name is
    // kept. 0.6f is widened to a double on saving, hence its long decimals.
    t.jumpTimeToPeak = 0.25f;
    ASSERT_TRUE(t.Save(path));
    EXPECT_EQ(Read(path),
              "{\n    \"name\": \"player\",\n    \"myJumpHeight\": 400.0,\n    \"myJumpTimeToDescent\": "
              "0.6000000238418579\n}");

    // Save has to parse the existing file first and, unlike Load, returns false when that fails.
    EXPECT_FALSE(t.Save(Write("notjson.json", "not json")));
    EXPECT_EQ(Read(std::filesystem::temp_directory_path() / "kiv_jump_notjson.json"), "not json");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(t.Save("/nonexistent/P_JumpVariables.json"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Error opening file for reading"),
              std::string::npos);
}

// Files that would exhaust a recursive reader's or writer's stack, and values a float cannot hold.
TEST(JumpTuning, HostileFilesChangeNothing)
{
    std::string deep(50000, '[');
    deep.append(50000, ']');
    // The second text is well formed, yet its usable height of 300 must be dropped along with the
    // nesting. The numbers in the third are past a float's range of about 3.4e38.
    const std::string texts[] = {std::string(100 * 1024, '['),
                                 R"({"myJumpHeight": 300, "deep": )" + deep + "}",
                                 R"({"myJumpHeight": 1e39, "myJumpTimeToPeak": -1e300})"};
    for (const std::string& text : texts)
    {
        Kiv::JumpTuning t;
        EXPECT_TRUE(t.Load(Write("hostile.json", text))) << "the file opened";
        EXPECT_FLOAT_EQ(t.jumpHeight, 500.0f) << text.substr(0, 40);
        EXPECT_FLOAT_EQ(t.jumpTimeToPeak, 0.5f) << text.substr(0, 40);
    }
    const auto path = Write("deep.json", texts[1]);
    EXPECT_FALSE(Kiv::JumpTuning().Save(path));
    EXPECT_EQ(Read(path), texts[1]);
}

// A value the writer cannot express fails the save and leaves the file whole.
TEST(JumpTuning, SaveOfANonFiniteValueKeepsTheFile)
{
    // The peak time must already be in the file: Save passes over absent members, and the infinity
    // would never reach the writer.
    const std::string text = R"({"myJumpHeight": 400, "myJumpTimeToPeak": 0.5})";
    const auto path = Write("nonfinite.json", text);
    Kiv::JumpTuning t;
    t.jumpTimeToPeak = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(t.Save(path));
    EXPECT_EQ(Read(path), text);
}

TEST(JumpTuning, SampleFileParses)
{
    const char* env = std::getenv("KIV_SOURCE_DIR");
    ASSERT_NE(env, nullptr);
    const std::filesystem::path source(env);
    Kiv::JumpTuning t;
    // Cleared first, so the 500 below can come from nowhere but the file.
    t.jumpHeight = 0.0f;
    ASSERT_TRUE(t.Load(source / "EngineAssets/Configuration/P_JumpVariables.json"));
    EXPECT_FLOAT_EQ(t.jumpHeight, 500.0f);
    EXPECT_FLOAT_EQ(t.apexGravityMultiplier, 0.09f);
}
}  // namespace
