// Keys and buttons tapped within one frame, as a person's quick taps and clicks land when the game draws 15
// frames a second or fewer: the real executable under SDL's offscreen driver, its input handed over by an
// input script with the press and the release in the same frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "ProgramRun.h"

// Named, not anonymous: the unity build joins this file with the other game tests.
namespace GameSameFrameTaps
{
namespace fs = std::filesystem;

struct Feet
{
    float y = 0.0f;
    float z = 0.0f;
};

// The player's feet from "State at frame N in lv02: ..., player at (x, y, z), ..." lines, by frame.
std::map<int, Feet> ReadFeet(const std::string& log)
{
    static const std::regex line(
        R"(State at frame (\d+) in lv02: [^\n]*player at \([-0-9.]+, ([-0-9.]+), ([-0-9.]+)\))");
    std::map<int, Feet> feet;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
    {
        feet[std::stoi((*it)[1])] = {std::stof((*it)[2]), std::stof((*it)[3])};
    }
    return feet;
}

ProgramRun RunScript(const fs::path& folder, const std::string& script,
                     const std::vector<std::string>& arguments, const std::string& frameTime, int frames)
{
    fs::create_directories(folder);
    std::ofstream(folder / "input.txt") << script;
    return RunProgram(
        BinDir() / "pellow", arguments,
        {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "KIV_RENDER_SCALE=0.25",
         "KIV_FIXED_FRAME_TIME=" + frameTime, "KIV_INPUT_SCRIPT=" + (folder / "input.txt").string(),
         "KIV_REPORT_EVERY_FRAMES=1", "KIV_QUIT_AFTER_FRAMES=" + std::to_string(frames)},
        folder / "run");
}

// Standing in the action level, frames of a tenth of a second: Space tapped within a frame lifts the player
// (a press seen for one frame gives a short hop; held, the jump reaches about 5 m) and it lands again; Left
// Shift tapped within a frame starts a charge, which carries the player ahead along +z.
TEST(GameSameFrameTaps, SpaceAndLeftShiftTappedWithinAFrameJumpAndCharge)
{
    constexpr int JumpAt = 31;
    constexpr int ChargeAt = 51;
    constexpr int LastFrame = 66;
    const std::string script = std::to_string(JumpAt) + " key down Space\n" + std::to_string(JumpAt) +
                               " key up Space\n" + std::to_string(ChargeAt) + " key down Left Shift\n" +
                               std::to_string(ChargeAt) + " key up Left Shift\n";
    const ProgramRun run =
        RunScript(Scratch("same-frame-taps-lv02"), script,
                  {"ovlevel=" + (BinDir() / "Assets/Levels/lv02").string()}, "0.1", LastFrame);
    ASSERT_EQ(run.exitCode, 0) << Ending(run) << run.standardOutput << run.standardError;
    const std::map<int, Feet> feet = ReadFeet(run.standardOutput);
    for (const int frame : {JumpAt - 1, ChargeAt - 1, LastFrame - 1})
    {
        ASSERT_TRUE(feet.contains(frame)) << "no state at frame " << frame << "\n" << run.standardOutput;
    }

    const Feet takeOff = feet.at(JumpAt - 1);
    float peak = takeOff.y;
    for (auto it = feet.find(JumpAt - 1); it != feet.end() && it->first < ChargeAt - 1; ++it)
    {
        peak = std::max(peak, it->second.y);
    }
    EXPECT_GT(peak - takeOff.y, 100.0f) << "the tap jumped\n" << run.standardOutput;
    EXPECT_NEAR(feet.at(ChargeAt - 1).y, takeOff.y, 1.0f) << "landed before the charge";
    EXPECT_NEAR(feet.at(ChargeAt - 1).z, takeOff.z, 5.0f) << "a standing jump";

    EXPECT_GT(feet.at(LastFrame - 1).z - feet.at(ChargeAt - 1).z, 50.0f) << "the tap charged\n"
                                                                         << run.standardOutput;
}

// On the start menu, any key tapped within a frame shows the menu's buttons, and a click within a frame on
// "New game" (in the offscreen 1024 x 768 window) starts the new game.
TEST(GameSameFrameTaps, AClickWithinAFrameStartsANewGame)
{
    const ProgramRun run = RunScript(Scratch("same-frame-taps-menu"),
                                     "130 key down Q\n130 key up Q\n200 motion 512 372 1 1\n"
                                     "201 button down left 512 372\n201 button up left 512 372\n",
                                     {}, "0.0333", 240);
    ASSERT_EQ(run.exitCode, 0) << Ending(run) << run.standardOutput << run.standardError;
    EXPECT_NE(run.standardOutput.find("Loading level lvhub"), std::string::npos) << run.standardOutput;
}
}  // namespace GameSameFrameTaps
