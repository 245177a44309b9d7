// The sample game played through the real executable by its input alone (a scripted run: fixed frame time,
// offscreen, headless): the splash, the start menu, New game, the intro, the hub (the path's scrap, the
// chest, the glide pick-up), the arch to the action level (scrap, a defeated enemy, the checkpoint, the
// chest, both crewmates, the guard at the bridge), back to the hub, the ship and its launch dialogue, the
// outro, the end page, the start menu and Quit. What happened is read from the game's log: the level
// loads, the pickups, the rescues, the win, the interface's pages and the HUD's counters as the interface
// holds them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/ProgramRun.h"
#include "tests/game/playthrough/PlaythroughRoute.h"

namespace
{
using Playthrough::InOrder;
using Playthrough::Messages;
using Playthrough::ScriptFrameSeconds;

std::vector<std::string> ScriptedRun(const std::string& extra = {})
{
    return Playthrough::ScriptedRun(KIV_PLAYTHROUGH_SCRIPT, ScriptFrameSeconds, extra);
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
    // The script quits from the start menu by frame 4365; a route that breaks on the way ends at the limit.
    const ProgramRun& run = WholeRoute();
    Playthrough::ExpectTheWholeRoute(run);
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
    ASSERT_EQ(run.exitCode, 0) << Ending(run) << run.standardOutput << run.standardError;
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
