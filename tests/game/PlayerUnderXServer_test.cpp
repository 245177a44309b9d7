// The player in the action level as a person plays it: the real executable under an X server at 640x360,
// started in lv02 from the command line, its keys handed over by an input script, logging where the
// player's feet and the camera are every frame. Standing still for ten seconds the player stays on the floor
// where it stands; holding the forward key for two seconds runs it, and the camera after it, ahead; a jump
// press lifts it and it lands where it took off. Frames last a tenth of a second, the longest step the game
// gives its world (a frame of the sanitizer build on a loaded machine takes longer than that in any case),
// so that the run stays short.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "ProgramRun.h"

namespace
{
namespace fs = std::filesystem;

struct Place
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct Sample
{
    Place player;
    Place camera;
};

// The frames of the run, a tenth of a second each.
constexpr int ReportEvery = 1;
constexpr int StandFrom = 20;
constexpr int StandTo = StandFrom + 100;  // ten seconds
constexpr int RunTo = StandTo + 20;       // the forward key held for two seconds
constexpr int JumpAt = RunTo + 10;        // a second after the run, to let the player come to rest
constexpr int JumpReleased = JumpAt + 10;
constexpr int LastFrame = JumpAt + 30;

float Horizontal(const Place& a, const Place& b)
{
    return std::hypot(b.x - a.x, b.z - a.z);
}

// "State at frame N in lv02: ..., player at (x, y, z), camera at (x, y, z)" lines, by frame.
std::map<int, Sample> ReadSamples(const std::string& log)
{
    static const std::regex line(
        R"(State at frame (\d+) in lv02: [^\n]*player at \(([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\), )"
        R"(camera at \(([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\))");
    std::map<int, Sample> samples;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
    {
        const std::smatch& m = *it;
        Sample sample;
        sample.player = {std::stof(m[2]), std::stof(m[3]), std::stof(m[4])};
        sample.camera = {std::stof(m[5]), std::stof(m[6]), std::stof(m[7])};
        samples[std::stoi(m[1])] = sample;
    }
    return samples;
}

TEST(GamePlayer, StandsRunsAndJumpsInTheActionLevelUnderAnXServer)
{
    if (!fs::exists("/usr/bin/xvfb-run"))
    {
        GTEST_SKIP() << "xvfb-run is not installed";
    }
    const fs::path folder = Scratch("xvfb-player");
    const fs::path script = folder / "input.txt";
    std::ofstream(script) << StandTo + 1 << " key down W\n"
                          << RunTo + 1 << " key up W\n"
                          << JumpAt + 1 << " key down Space\n"
                          << JumpReleased + 1 << " key up Space\n";
    const std::string level = "ovlevel=" + (BinDir() / "Assets/Levels/lv02").string();
    const ProgramRun run = RunProgram(
        "/usr/bin/xvfb-run", {"-a", "-s", "-screen 0 640x360x24", (BinDir() / "pellow").string(), level},
        // The smallest render scale: what is checked here is where things are, not how they look.
        {"SDL_VIDEODRIVER=x11", "SDL_VIDEO_X11_FORCE_EGL=1", "SDL_AUDIODRIVER=dummy", "KIV_RENDER_SCALE=0.25",
         "KIV_FIXED_FRAME_TIME=0.1", "KIV_INPUT_SCRIPT=" + script.string(),
         "KIV_REPORT_EVERY_FRAMES=" + std::to_string(ReportEvery),
         "KIV_QUIT_AFTER_FRAMES=" + std::to_string(LastFrame)},
        folder);
    ASSERT_EQ(run.exitCode, 0) << Ending(run) << run.standardOutput << run.standardError;
    const std::map<int, Sample> samples = ReadSamples(run.standardOutput);
    for (const int frame : {StandFrom, StandTo, RunTo, JumpAt, LastFrame - ReportEvery})
    {
        ASSERT_TRUE(samples.contains(frame)) << "no state at frame " << frame << "\n" << run.standardOutput;
    }

    // Standing: no drift, no sinking into the floor (its top is at 0 under the start).
    const Place standing = samples.at(StandFrom).player;
    EXPECT_NEAR(standing.y, 0.0f, 1.0f) << "landed on the floor";
    for (auto it = samples.find(StandFrom); it != samples.end() && it->first <= StandTo; ++it)
    {
        EXPECT_LT(Horizontal(standing, it->second.player), 0.5f) << "frame " << it->first;
        EXPECT_NEAR(it->second.player.y, standing.y, 0.5f) << "frame " << it->first;
    }

    // Running: the camera looks along +z behind the player, so forward is +z; at 450 cm/s for two seconds,
    // less the start, and the camera follows.
    const Sample before = samples.at(StandTo);
    const Sample after = samples.at(RunTo);
    EXPECT_GT(after.player.z - before.player.z, 600.0f);
    EXPECT_LT(after.player.z - before.player.z, 950.0f);
    EXPECT_LT(std::fabs(after.player.x - before.player.x), 50.0f) << "straight ahead";
    EXPECT_NEAR(after.player.y, before.player.y, 1.0f) << "on the flat floor";
    EXPECT_GT(after.camera.z - before.camera.z, 400.0f) << "the camera follows";

    // The jump: up by about the jump height, then down where it started.
    const Place takeOff = samples.at(JumpAt).player;
    EXPECT_LT(Horizontal(after.player, takeOff), 60.0f) << "came to rest after the run";
    float peak = takeOff.y;
    int peakFrame = JumpAt;
    for (auto it = samples.upper_bound(JumpAt); it != samples.end(); ++it)
    {
        if (it->second.player.y > peak)
        {
            peak = it->second.player.y;
            peakFrame = it->first;
        }
    }
    // About the jump height of 500 reached after about half a second; steps of a tenth of a second carry
    // it somewhat higher.
    EXPECT_GT(peak - takeOff.y, 400.0f);
    EXPECT_LT(peak - takeOff.y, 650.0f);
    EXPECT_GT(peakFrame, JumpAt + 2) << "rose for about half a second";
    EXPECT_LT(peakFrame, JumpAt + 9);
    const Place landed = samples.at(LastFrame - ReportEvery).player;
    EXPECT_NEAR(landed.y, takeOff.y, 1.0f) << "landed again";
    EXPECT_LT(Horizontal(takeOff, landed), 5.0f) << "a standing jump lands where it took off";
}
}  // namespace
