/*
 * Prepares a scripted run of the game and judges the log it leaves. A script can first pass
 * through ScaledScript, which retimes it for another frame length, and ScriptedRun then turns the
 * script and frame time into environment entries for the process. Both must be given the same
 * frame time, or the events fall at other moments than planned. After the run, ExpectTheWholeRoute
 * cuts standard output down to message texts with Messages, checks their sequence with InOrder and
 * catches repeats with Count.
 */
#include "tests/game/playthrough/PlaythroughRoute.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Playthrough
{
std::vector<std::string> ScriptedRun(const std::filesystem::path& script, double frameSeconds,
                                     const std::string& extra)
{
    std::ostringstream frameTime;
    // Default stream formatting keeps six significant digits and adds no trailing zeros, so 0.0333
    // is passed on as "0.0333".
    frameTime << frameSeconds;
    std::vector<std::string> environment = {
        "KIV_INPUT_SCRIPT=" + script.string(), "KIV_FIXED_FRAME_TIME=" + frameTime.str(),
        "KIV_RENDER_SCALE=0.25", "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
    // A non-empty extra is one whole NAME=value entry; a caller with more settings appends them to
    // the returned list.
    if (!extra.empty())
    {
        environment.push_back(extra);
    }
    return environment;
}

std::filesystem::path ScaledScript(const std::filesystem::path& script, double frameSeconds,
                                   const std::filesystem::path& folder)
{
    std::ifstream in(script);
    if (!in)
    {
        throw std::runtime_error("cannot read " + script.string());
    }
    // The folder must exist and must not be the script's own: the copy keeps the file name, and
    // opening it for output would empty the source before it is read.
    const std::filesystem::path scaled = folder / script.filename();
    std::ofstream out(scaled);
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        long long frame = 0;
        // Empty lines, comments and lines without a leading number are copied as they are. An
        // event line needs its number in the first column and text after it, because the rest is
        // cut at the first character that is not a digit.
        if (line.empty() || line[0] == '#' || !(words >> frame))
        {
            out << line << '\n';
            continue;
        }
        const double start = static_cast<double>(frame) * ScriptFrameSeconds;
        // At 0.05 seconds a frame, frame 300 starts at 9.99 s, which is 199.8 frames and becomes
        // 200. Frames 1 and 2 both become 1; copying line by line keeps them in order.
        const long long moved = std::max(1LL, std::llround(start / frameSeconds));
        out << moved << line.substr(line.find_first_not_of("0123456789")) << '\n';
    }
    return scaled;
}

std::vector<std::string> Messages(const std::string& log)
{
    std::vector<std::string> messages;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
    {
        // The first ")] " closes the record's prefix, so "[Load (a.cpp, 12)] Game won" yields
        // "Game won". Lines lacking this mark or " INFO " are dropped, which leaves out other
        // levels and continuation lines.
        const std::size_t end = line.find(")] ");
        if (line.find(" INFO ") != std::string::npos && end != std::string::npos)
        {
            messages.push_back(line.substr(end + 3));
        }
    }
    return messages;
}

::testing::AssertionResult InOrder(const std::vector<std::string>& messages,
                                   const std::vector<std::string>& expected)
{
    // One cursor moves forward through the log and never back. Messages between two expected ones
    // are passed over, so extra records do not fail the check.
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
        // Stepping past the match makes an expected text that is listed twice, such as "Chest
        // broken", need two records.
        ++at;
    }
    return ::testing::AssertionSuccess();
}

std::size_t Count(const std::vector<std::string>& messages, const std::string& prefix)
{
    std::size_t count = 0;
    for (const std::string& message : messages)
    {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        count += message.rfind(prefix, 0) == 0 ? 1u : 0u;
    }
    return count;
}

// The expected progress is half scrap, half crew: 11 of the 14 scrap needed gives 0.393, while 17
// scrap is capped at 0.5 and one of two crewmates adds 0.25, giving 0.750.
void ExpectTheWholeRoute(const ProgramRun& run)
{
    const std::string output = run.standardOutput + run.standardError;
    // A fatal assertion returns from the function at once, so the log of a failed process is not
    // checked further.
    ASSERT_EQ(run.exitCode, 0) << Ending(run) << output;
    EXPECT_EQ(run.standardOutput.find("Quitting after"), std::string::npos)
        << "the route broke off somewhere";
    const std::vector<std::string> messages = Messages(run.standardOutput);

    // The steps, each with what the HUD showed after it (scrap of the level, crewmates of the level, the
    // launch progress: half of the game's scrap and all of its crew fill it).
    EXPECT_TRUE(
        InOrder(messages,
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
                    "Checkpoint 1 reached in lv02", "Attacking enemy defeated by the charge",
                    "Scrap collected in lv02: 5 of the level's 22, 11 of the game's 28",  // its three
                    "HUD: scrap 5 of 22, crewmates 0 of 2, launch progress 0.393", "Chest broken",
                    "Scrap collected in lv02: 10 of the level's 22, 16 of the game's 28",
                    "Scrap collected in lv02: 11 of the level's 22, 17 of the game's 28",
                    "Crewmate 0 rescued in lv02: 1 of the game's 2",
                    "HUD: scrap 11 of 22, crewmates 1 of 2, launch progress 0.750",
                    "Checkpoint 2 reached in lv02", "Attacking enemy defeated by the charge",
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
    // InOrder tolerates extra records, so these counts are what notices a repeated step. The 20
    // pickups are six in the hub and 14 in lv02.
    EXPECT_EQ(Count(messages, "Crewmate "), 2u);
    // The word stands in the middle of the message, where the prefix test of Count would miss it.
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& message)
                            { return message.find(" defeated") != std::string::npos; }),
              2);
    EXPECT_EQ(Count(messages, "Level lv02 running"), 1u);
    // Once at the start and once on the way home.
    EXPECT_EQ(Count(messages, "Level lvhub running"), 2u);
    EXPECT_EQ(Count(messages, "Ship reached"), 1u);
    EXPECT_EQ(Count(messages, "Game won"), 1u) << "one win for the ship's four pieces";
    EXPECT_EQ(Count(messages, "Video Outro started"), 1u);
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
}
}  // namespace Playthrough
