// The sample game played through the real executable by its input alone (a scripted run: fixed frame time,
// offscreen, headless): the splash, the start menu, New game, the intro, the hub (the path's scrap, the
// chest, the glide pick-up), the arch to the action level (scrap, a defeated enemy, the checkpoint, the
// chest, both crewmates, the guard at the bridge), back to the hub, the ship and its launch dialogue, the
// outro, the end page, the start menu and Quit. What happened is read from the game's log: the level
// loads, the pickups, the rescues, the win, the interface's pages and the HUD's counters as the interface
// holds them.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/ProgramRun.h"

namespace
{
namespace fs = std::filesystem;

// Every run alike: the script's frame time, a small 3D frame (the interface keeps the window's size).
std::vector<std::string> ScriptedRun(const std::string& extra = {})
{
    std::vector<std::string> environment = {std::string("KIV_INPUT_SCRIPT=") + KIV_PLAYTHROUGH_SCRIPT,
                                            "KIV_FIXED_FRAME_TIME=0.0333", "KIV_RENDER_SCALE=0.25",
                                            "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
    if (!extra.empty())
    {
        environment.push_back(extra);
    }
    return environment;
}

// The messages of the log's records, in order (the text after the record's "[function (file, line)] ").
std::vector<std::string> Messages(const std::string& log)
{
    std::vector<std::string> messages;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
    {
        const std::size_t end = line.find(")] ");
        if (line.find(" INFO ") != std::string::npos && end != std::string::npos)
        {
            messages.push_back(line.substr(end + 3));
        }
    }
    return messages;
}

// Each expected message appears, after the one before it; names the first that does not.
::testing::AssertionResult InOrder(const std::vector<std::string>& messages,
                                   const std::vector<std::string>& expected)
{
    std::size_t at = 0;
    for (const std::string& wanted : expected)
    {
        while (at < messages.size() && messages[at] != wanted)
        {
            ++at;
        }
        if (at == messages.size())
        {
            return ::testing::AssertionFailure() << "never logged (in this order): \"" << wanted << "\"";
        }
        ++at;
    }
    return ::testing::AssertionSuccess();
}

std::size_t Count(const std::vector<std::string>& messages, const std::string& prefix)
{
    std::size_t count = 0;
    for (const std::string& message : messages)
    {
        count += message.rfind(prefix, 0) == 0 ? 1u : 0u;
    }
    return count;
}

// The frame at which the repeat below stops: the hub's chest just broken and its scrap in the air, after the
// menus, the intro video and the opening cinematic.
constexpr int RepeatFrames = 700;

// The whole route, run once for both tests. It also logs its state every RepeatFrames frames: its state at
// that frame is the first run of the repeat.
const ProgramRun& WholeRoute()
{
    static const ProgramRun run = []
    {
        std::vector<std::string> environment = ScriptedRun("KIV_QUIT_AFTER_FRAMES=4600");
        environment.push_back("KIV_REPORT_EVERY_FRAMES=" + std::to_string(RepeatFrames));
        return RunProgram(BinDir() / "pellow", {}, environment, Scratch("playthrough"));
    }();
    return run;
}

TEST(Playthrough, TheSampleGameFromTheSplashToQuitByInputAlone)
{
    // The script quits from the start menu by frame 4265; a route that breaks on the way ends at the limit.
    const ProgramRun& run = WholeRoute();
    const std::string output = run.standardOutput + run.standardError;
    ASSERT_EQ(run.exitCode, 0) << output;
    EXPECT_EQ(run.standardOutput.find("Quitting after"), std::string::npos)
        << "the route broke off somewhere";
    const std::vector<std::string> messages = Messages(run.standardOutput);

    // The steps, each with what the HUD showed after it (scrap of the level, crewmates of the level, the
    // launch progress: half of the game's scrap and all of its crew fill it).
    EXPECT_TRUE(InOrder(
        messages,
        {
            "Level lvmenu running", "Video Intro started",
            "Interface page 2",  // loading
            "Interface page 1",  // in game
            "Level lvhub running", "HUD: scrap 0 of 6, crewmates 0 of 0, launch progress 0.000",
            "Video Intro ended",
            // The hub: the scrap on the path, the chest's five, the glide.
            "Scrap collected in lvhub: 1 of the level's 6, 1 of the game's 28",
            "HUD: scrap 1 of 6, crewmates 0 of 0, launch progress 0.036", "Chest broken",
            "Scrap collected in lvhub: 6 of the level's 6, 6 of the game's 28",
            "HUD: scrap 6 of 6, crewmates 0 of 0, launch progress 0.214", "Glide unlocked in lvhub",
            // Through the arch.
            "Level lv02 running", "HUD: scrap 0 of 22, crewmates 0 of 2, launch progress 0.214",
            "Scrap collected in lv02: 2 of the level's 22, 8 of the game's 28",
            "Checkpoint 1 reached in lv02", "Enemy defeated: enemy attackingenemy nonstaticactor",
            "Scrap collected in lv02: 5 of the level's 22, 11 of the game's 28",  // its three
            "HUD: scrap 5 of 22, crewmates 0 of 2, launch progress 0.393", "Chest broken",
            "Scrap collected in lv02: 10 of the level's 22, 16 of the game's 28",
            "Scrap collected in lv02: 11 of the level's 22, 17 of the game's 28",
            "Crewmate 0 rescued in lv02: 1 of the game's 2",
            "HUD: scrap 11 of 22, crewmates 1 of 2, launch progress 0.750", "Checkpoint 2 reached in lv02",
            "Enemy defeated: enemy attackingenemy nopatrol nonstaticactor",
            "Scrap collected in lv02: 14 of the level's 22, 20 of the game's 28",
            "Crewmate 1 rescued in lv02: 2 of the game's 2",
            "HUD: scrap 14 of 22, crewmates 2 of 2, launch progress 1.000",
            // Home: the ship, the launch dialogue, the outro and the end page over the menu level.
            "Level lvhub running", "Ship reached with 2 of 2 crewmates and 20 of 14 scrap: launch",
            "Game won", "Video Outro started", "Interface page 4", "Level lvmenu running",
            "Video Outro ended",
            "Interface page 0",  // the start menu, where Quit ends the run
        }))
        << run.standardOutput;

    // Nothing was lost on the way: no respawn, no second attempt at anything counted.
    EXPECT_EQ(Count(messages, "Scrap collected in"), 20u);
    EXPECT_EQ(Count(messages, "Crewmate "), 2u);
    EXPECT_EQ(Count(messages, "Enemy defeated"), 2u);
    EXPECT_EQ(Count(messages, "Level lv02 running"), 1u);
    EXPECT_EQ(Count(messages, "Level lvhub running"), 2u);
    EXPECT_EQ(Count(messages, "Ship reached"), 1u);
    EXPECT_EQ(Count(messages, "Game won"), 1u) << "one win for the ship's four pieces";
    EXPECT_EQ(Count(messages, "Video Outro started"), 1u);
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
}

// A scripted run is repeatable: the same script to the same frame ends in the same state (every actor's
// transform and the progress counts) as the whole route had at that frame.
TEST(Playthrough, TheSameScriptTwiceEndsInTheSameState)
{
    const std::string prefix = "State at frame " + std::to_string(RepeatFrames) + " in ";
    std::string first;
    for (const std::string& message : Messages(WholeRoute().standardOutput))
    {
        if (message.rfind(prefix, 0) == 0)
        {
            first = "Final state in " + message.substr(prefix.size());
        }
    }
    ASSERT_NE(first.find("Final state in lvhub: "), std::string::npos) << WholeRoute().standardOutput;

    const ProgramRun run = RunProgram(BinDir() / "pellow", {},
                                      ScriptedRun("KIV_QUIT_AFTER_FRAMES=" + std::to_string(RepeatFrames)),
                                      Scratch("playthrough-repeat"));
    ASSERT_EQ(run.exitCode, 0) << run.standardOutput << run.standardError;
    const std::vector<std::string> messages = Messages(run.standardOutput);
    EXPECT_TRUE(InOrder(messages, {"Level lvhub running", "Chest broken"})) << run.standardOutput;
    std::string second;
    for (const std::string& message : messages)
    {
        if (message.rfind("Final state in ", 0) == 0)
        {
            second = message;
        }
    }
    EXPECT_EQ(first, second);
}
}  // namespace
