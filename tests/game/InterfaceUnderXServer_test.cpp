// The real executable under an X server at 640x360, driven by synthetic key presses and clicks (xdotool):
// the splash dismissed, the start menu, a new game into the hub with its HUD; closed by the window system
// it ends with 0. The menu and the HUD are compared with reference images; paused after play, the freed
// pointer stands at the window's centre. (The pause menu itself, the way back to the menu and the menu's
// Quit are covered in-process by the interface flow test: under a loaded sanitizer build each level load
// here costs tens of seconds.) At 1600x900, taps as short as the game can see reach
// the hub. Started in the hub, play resumed by Escape has the mouse captured again. Every step waits for the
// game's frames and log lines, not for the clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "XwdImage.h"
#include "tests/engine/render/ReferenceImage.h"

namespace
{
namespace fs = std::filesystem;

// A part of the screen: the interface over the level. The level behind it moves (the opening cinematic,
// the camera settling), so only the part the interface covers is compared.
struct Area
{
    std::uint32_t x, y, width, height;
};

// True when the area of one of the dumps `<prefix>1.xwd` ... `<prefix><count>.xwd` matches the reference
// (the last one is written when references are being rewritten).
::testing::AssertionResult OneDumpMatches(const fs::path& folder, const std::string& prefix, int count,
                                          const Area& area, const std::string& reference)
{
    const int oldest = std::getenv("KIV_UPDATE_REFERENCE_IMAGES") != nullptr ? count : 1;
    ::testing::AssertionResult latest = ::testing::AssertionFailure() << "no dump";
    for (int shot = count; shot >= oldest; --shot)
    {
        XwdImage image;
        std::string error;
        if (!ReadXwd(folder / (prefix + std::to_string(shot) + ".xwd"), image, error))
        {
            return ::testing::AssertionFailure() << error;
        }
        if (image.width < area.x + area.width || image.height < area.y + area.height)
        {
            return ::testing::AssertionFailure() << "a dump of " << image.width << "x" << image.height;
        }
        std::vector<std::uint8_t> part;
        for (std::uint32_t y = area.y; y < area.y + area.height; ++y)
        {
            const auto row = image.rgba.begin() + (static_cast<std::ptrdiff_t>(y) * image.width + area.x) * 4;
            part.insert(part.end(), row, row + static_cast<std::ptrdiff_t>(area.width) * 4);
        }
        ::testing::AssertionResult result = RenderTest::MatchesReferenceImage(
            part, area.width, area.height, reference, 6, 0.01, "tests/game/reference");
        if (result)
        {
            return result;
        }
        if (shot == count)
        {
            latest = result;
        }
    }
    return latest;
}

// Runs the game under an X server of the given screen size, in the background with its log in
// `<folder>/game.txt`, and the steps (a shell script) beside it; then closes the game through the window
// system and prints its log. Each step waits for the game rather than for the clock: the game logs a line
// every frame (KIV_REPORT_EVERY_FRAMES=1), so a step can wait for frames to be drawn.
//   await TEXT [N]  until the log holds N (1) lines with TEXT
//   frames N        until the game has drawn N frames more
//   settle S        until S seconds have passed and the game has drawn frames after them (the interface's
//                   animations advance by the frames' real time)
//   key NAME        a key held until the game has drawn frames with it down, then let go the same way; the
//                   tap's length is printed
//   click X Y       the pointer moved to (X, Y), then the left button tapped as key taps a key
// A wait gives up (the step fails) only when the game has ended.
ProgramRun RunUnderXServer(const std::string& screen, const fs::path& folder, const std::string& steps,
                           const std::string& arguments = "")
{
    const std::string log = (folder / "game.txt").string();
    const std::string script =
        "'" + (BinDir() / "pellow").string() + "' " + arguments + " > '" + log +
        "' 2>&1 & pid=$!\n"
        "log='" +
        log +
        "'\n"
        "await() { while [ \"$(grep -c -- \"$1\" \"$log\")\" -lt \"${2:-1}\" ]; do "
        "kill -0 $pid 2>/dev/null || return 1; sleep 0.05; done; }\n"
        "frames() { target=$(( $(grep -c 'State at frame' \"$log\") + $1 )); await 'State at frame' $target; "
        "}\n"
        "settle() { sleep $1; frames 2; }\n"
        // Three frames: the first may have read its input just before the press reached it.
        "tap() { start=$(date +%s%N); xdotool $1 $2; frames 3; xdotool $3 $2; "
        "echo \"tap ($1 $2): $(( ($(date +%s%N) - start) / 1000000 )) ms\"; frames 3; }\n"
        "key() { tap keydown $1 keyup; }\n"
        "click() { xdotool mousemove $1 $2; frames 3; tap mousedown 1 mouseup; }\n" +
        steps +
        "kill -TERM $pid\n"
        "wait $pid; status=$?\n"
        "cat \"$log\"\nexit $status\n";
    return RunProgram("/usr/bin/xvfb-run",
                      {"-a", "-s", "-screen 0 " + screen + "x24", "/bin/sh", "-c", script},
                      {"SDL_VIDEODRIVER=x11", "SDL_VIDEO_X11_FORCE_EGL=1", "SDL_AUDIODRIVER=dummy",
                       "KIV_REPORT_EVERY_FRAMES=1"},
                      folder / "run");
}

TEST(GameInterface, MenusAndHudUnderAnXServerDrivenByKeysAndClicks)
{
    if (!fs::exists("/usr/bin/xvfb-run") || !fs::exists("/usr/bin/xwd") || !fs::exists("/usr/bin/xdotool"))
    {
        GTEST_SKIP() << "xvfb-run, xwd or xdotool is not installed";
    }
    const fs::path folder = Scratch("xvfb-interface");
    const std::string dump = "xwd -root -silent -out '" + folder.string() + "/";
    // Clicks are in window pixels (the 800 x 450 interface scaled by 0.8). Escape also frees the captured
    // mouse, so the pointer follows the absolute moves; whether the splash's Escape freed it depends on when
    // it lands, so a click on New game that started no intro within ten frames is followed by an Escape
    // (which frees or captures the mouse) and tried again, at most four times. The start menu's buttons come
    // in over two seconds (longer where a loaded machine draws few frames): the menu is dumped four times a
    // second apart after them, and the HUD's panel six times once the intro has ended; the latest dump that
    // matches counts.
    const ProgramRun run =
        RunUnderXServer("640x360", folder,
                        "await 'Level lvmenu running'\n"
                        "key Escape; key q; settle 2\n"
                        "for shot in 1 2 3 4; do settle 1; " +
                            dump +
                            "menu'$shot.xwd; done\n"
                            "for attempt in 1 2 3 4; do click 320 174; frames 10; "
                            "grep -q 'Video Intro started' \"$log\" && break; key Escape; "
                            "done\n"
                            "await 'Level lvhub running'; await 'Video Intro ended'\n"
                            "for shot in 1 2 3 4 5 6; do settle 1; " +
                            dump +
                            "hud'$shot.xwd; done\n"
                            // Play turns the camera with the captured mouse until the
                            // pointer stands at the window's edge; Escape pauses and frees
                            // the mouse.
                            "xdotool mousemove_relative -- 900 300; frames 5\n"
                            "key Escape; settle 1\n" +
                            dump +
                            "paused.xwd'\n"
                            "echo \"pointer when paused: $(xdotool getmouselocation --shell | "
                            "head -2 | tr '\\n' ' ')\"\n");
    EXPECT_EQ(run.exitCode, 0) << Ending(run) << run.standardOutput << run.standardError;
    EXPECT_NE(run.standardOutput.find("Level lvhub running"), std::string::npos) << run.standardOutput;
    // The start menu's buttons, and the HUD's counters. The title is left out: cloud cards drift behind it,
    // and where they stand when the dump is taken depends on how many frames the machine drew by then. The
    // HUD's area lies inside its panel: around the panel's corners the level shows, and the horizon there
    // moves while the camera settles.
    EXPECT_TRUE(OneDumpMatches(folder, "menu", 4, {240, 160, 160, 146}, "qz_menu_buttons_640x360"));
    EXPECT_TRUE(OneDumpMatches(folder, "hud", 6, {16, 16, 168, 66}, "qz_hud_640x360"));
    // Freed, the pointer (and the pause menu's cursor drawn at it) starts at the window's centre.
    const std::size_t pointer = run.standardOutput.find("pointer when paused");
    ASSERT_NE(pointer, std::string::npos) << run.standardOutput;
    EXPECT_EQ(run.standardOutput.substr(pointer, 33), "pointer when paused: X=320 Y=180 ");
}

// At the game's own size, keys and buttons tapped as briefly as the game can see them: held down for the
// frames it takes the game to read the press, then let go, so that the press and the release come in
// different frames however slowly the machine draws them. The taps' lengths are printed.
TEST(GameInterface, ShortTapsAtTheFullWindowSizeReachTheHub)
{
    if (!fs::exists("/usr/bin/xvfb-run") || !fs::exists("/usr/bin/xdotool"))
    {
        GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    }
    // Clicks are in window pixels: the 800 x 450 interface scaled by 2. Whether the splash's Escape also
    // freed the captured mouse depends on when it lands, so a tap that started no load within ten frames is
    // followed by an Escape (which frees or captures the mouse) and tried again, at most four times.
    const ProgramRun run =
        RunUnderXServer("1600x900", Scratch("xvfb-short-taps"),
                        "await 'Level lvmenu running'\n"
                        "key Escape; key q; settle 1\n"
                        "for attempt in 1 2 3 4; do tries=$attempt; click 800 435; frames 10; "
                        "grep -q 'Loading level lvhub' \"$log\" && break; key Escape; done\n"
                        "await 'Level lvhub running'\n"
                        "echo \"taps on New game: $tries\"\n");
    EXPECT_EQ(run.exitCode, 0) << Ending(run) << run.standardOutput << run.standardError;
    EXPECT_NE(run.standardOutput.find("Level lvhub running"), std::string::npos) << run.standardOutput;
    std::cout << run.standardOutput.substr(0, run.standardOutput.find("taps on New game")) << std::flush;
}

// The camera's heading round the player (degrees, from where the camera stands toward the player) at each
// frame of "State at frame N in lvhub: ..., player at (x, y, z), camera at (x, y, z)" lines.
std::map<int, double> CameraHeadings(const std::string& log)
{
    static const std::regex line(
        R"(State at frame (\d+) in lvhub: [^\n]*player at \(([-0-9.]+), [-0-9.]+, ([-0-9.]+)\), )"
        R"(camera at \(([-0-9.]+), [-0-9.]+, ([-0-9.]+)\))");
    std::map<int, double> headings;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
    {
        const std::smatch& m = *it;
        const double dx = std::stod(m[2]) - std::stod(m[4]);
        const double dz = std::stod(m[3]) - std::stod(m[5]);
        headings[std::stoi(m[1])] = std::atan2(dx, dz) * 180.0 / 3.14159265358979;
    }
    return headings;
}

// How far the camera turned from one frame to another, the shorter way round.
double Turned(const std::map<int, double>& headings, int from, int to)
{
    const double turn = std::fmod(headings.at(to) - headings.at(from) + 540.0, 360.0) - 180.0;
    return std::fabs(turn);
}

// The frames after each move of a run's "move <label> <n> at frame <frame>" lines, by label, in order.
std::map<std::string, std::vector<int>> MoveFrames(const std::string& output)
{
    static const std::regex line(R"(move (\w+) \d+ at frame (\d+))");
    std::map<std::string, std::vector<int>> frames;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator();
         ++it)
    {
        frames[(*it)[1]].push_back(std::stoi((*it)[2]));
    }
    return frames;
}

// Play after a pause takes the mouse back: in the hub (started there from the command line, at 640x360), the
// captured mouse's moves of 100 counts turn the camera each time, also after the pointer would have reached
// the window's edge (320 counts from the centre); Escape pauses and frees the mouse, Escape again resumes,
// and the same moves go on turning the camera as before the pause, with no click in between. A freed mouse
// would turn it only until the system's pointer stood at the window's edge, after three of them.
TEST(GameInterface, ResumingByEscapeCapturesTheMouseAgain)
{
    if (!fs::exists("/usr/bin/xvfb-run") || !fs::exists("/usr/bin/xdotool"))
    {
        GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    }
    constexpr int Moves = 8;
    const std::string moves =
        "for n in $(seq " + std::to_string(Moves) +
        "); do xdotool mousemove_relative -- 100 0; frames 3; "
        "echo \"move $1 $n at frame $(grep -o 'State at frame [0-9]*' \"$log\" | tail -1 | "
        "cut -d' ' -f4)\"; done\n";
    const ProgramRun run = RunUnderXServer("640x360", Scratch("xvfb-resume"),
                                           "moves() { " + moves +
                                               "}\n"
                                               "await 'Level lvhub running'; frames 5\n"
                                               "moves captured\n"
                                               "key Escape; frames 3; key Escape; frames 3\n"
                                               "moves resumed\n",
                                           "ovlevel='" + (BinDir() / "Assets/Levels/lvhub").string() + "'");
    EXPECT_EQ(run.exitCode, 0) << Ending(run) << run.standardOutput << run.standardError;
    const std::map<int, double> headings = CameraHeadings(run.standardOutput);
    const std::map<std::string, std::vector<int>> frames = MoveFrames(run.standardOutput);
    for (const char* label : {"captured", "resumed"})
    {
        SCOPED_TRACE(label);
        ASSERT_TRUE(frames.contains(label)) << run.standardOutput;
        const std::vector<int>& after = frames.at(label);
        ASSERT_EQ(after.size(), static_cast<std::size_t>(Moves)) << run.standardOutput;
        for (const int frame : after)
        {
            ASSERT_TRUE(headings.contains(frame)) << "no state at frame " << frame << "\n"
                                                  << run.standardOutput;
        }
        // Each move after the first turns the camera on from where the one before left it: 100 counts at the
        // default sensitivity turn it about 7 degrees.
        std::ostringstream turns;
        int still = 0;
        for (std::size_t move = 1; move < after.size(); ++move)
        {
            const double turned = Turned(headings, after[move - 1], after[move]);
            turns << " " << turned;
            still += turned > 3.0 ? 0 : 1;
        }
        EXPECT_EQ(still, 0) << "moves that hardly turned the camera; the turns, in degrees:" << turns.str()
                            << "\n"
                            << run.standardOutput;
    }
}
}  // namespace
