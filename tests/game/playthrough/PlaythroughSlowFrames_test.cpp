// The sample game's playthrough script at 20 frames a second instead of the 30 it was written for: every
// event at the frame that starts when it did. The route must play the same: a step that works only when no
// frame is longer than an animation frame, a physics step or a timer's tick breaks this run.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/game/ProgramRun.h"
#include "tests/game/playthrough/PlaythroughRoute.h"

namespace
{
constexpr double FrameSeconds = 0.05;

TEST(PlaythroughSlowFrames, TheSampleGameAtTwentyFramesASecond)
{
    const std::filesystem::path scratch = Scratch("playthrough-20fps");
    const std::filesystem::path script =
        Playthrough::ScaledScript(KIV_PLAYTHROUGH_SCRIPT, FrameSeconds, scratch);
    // The same limit as the script's own run, in this run's frames.
    const long long limit = std::llround(4600 * Playthrough::ScriptFrameSeconds / FrameSeconds);
    const ProgramRun run = RunProgram(
        BinDir() / "pellow", {},
        Playthrough::ScriptedRun(script, FrameSeconds, "KIV_QUIT_AFTER_FRAMES=" + std::to_string(limit)),
        scratch);
    Playthrough::ExpectTheWholeRoute(run);
}
}  // namespace
