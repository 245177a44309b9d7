// The real executable under an X server at 640x360, driven by synthetic key presses and clicks (xdotool):
// the splash dismissed, the start menu, a new game into the hub with its HUD; closed by the window system
// it ends with 0. The menu and the HUD are compared with reference images. (The pause, the way back to the
// menu and the menu's Quit are covered in-process by the interface flow test: under a loaded sanitizer
// build each level load here costs tens of seconds.) At 1600x900, taps of a tenth of a second reach the
// hub.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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

TEST(GameInterface, MenusAndHudUnderAnXServerDrivenByKeysAndClicks)
{
    if (!fs::exists("/usr/bin/xvfb-run") || !fs::exists("/usr/bin/xwd") || !fs::exists("/usr/bin/xdotool"))
    {
        GTEST_SKIP() << "xvfb-run, xwd or xdotool is not installed";
    }
    const fs::path folder = Scratch("xvfb-interface");
    const std::string log = (folder / "game.txt").string();
    const std::string dump = "xwd -root -silent -out '" + folder.string() + "/";
    // Keys and buttons are held for a second, so the game sees the press and the release in different
    // frames. Clicks are in window pixels (the 800 x 450 interface scaled by 0.8). Escape also frees the
    // captured mouse, so the pointer follows the absolute moves; whether the splash's Escape freed it depends
    // on when it lands, so a click on New game that started no intro is followed by an Escape (which frees or
    // captures the mouse) and tried again, at most four times.
    const std::string script =
        "'" + (BinDir() / "pellow").string() + "' > '" + log +
        "' 2>&1 & pid=$!\n"
        "key() { xdotool keydown $1; sleep 1; xdotool keyup $1; sleep 1; }\n"
        "click() { xdotool mousemove $1 $2; sleep 1; xdotool mousedown 1; sleep 1; "
        "xdotool mouseup 1; sleep 1; }\n"
        "running() { for i in $(seq 1800); do [ $(grep -c \"Level $1 running\" '" +
        log +
        "') -ge $2 ] && return; sleep 0.1; done; }\n"
        "started() { for i in $(seq 100); do grep -q 'Video Intro started' '" +
        log +
        "' && return 0; sleep 0.1; done; return 1; }\n"
        "running lvmenu 1\n"
        "key Escape; key q; sleep 2\n" +
        dump +
        "menu1.xwd'\n"
        "for attempt in 1 2 3 4; do click 320 174; started && break; key Escape; done\n"
        "running lvhub 1\n"
        "for shot in 1 2 3 4 5 6; do sleep 2; " +
        dump +
        "hud'$shot.xwd; done\n"
        "kill -TERM $pid\n"
        "wait $pid; status=$?\n"
        "cat '" +
        log + "'\nexit $status\n";
    const ProgramRun run = RunProgram(
        "/usr/bin/xvfb-run", {"-a", "-s", "-screen 0 640x360x24", "/bin/sh", "-c", script},
        {"SDL_VIDEODRIVER=x11", "SDL_VIDEO_X11_FORCE_EGL=1", "SDL_AUDIODRIVER=dummy"}, folder / "run");
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput << run.standardError;
    EXPECT_NE(run.standardOutput.find("Level lvhub running"), std::string::npos) << run.standardOutput;
    // The start menu's buttons, and the HUD's counters. The title is left out: cloud cards drift behind it,
    // and where they stand when the dump is taken depends on how many frames the machine drew by then. The
    // HUD's area lies inside its panel: around the panel's corners the level shows, and the horizon there
    // moves while the camera settles.
    EXPECT_TRUE(OneDumpMatches(folder, "menu", 1, {240, 160, 160, 146}, "qz_menu_buttons_640x360"));
    EXPECT_TRUE(OneDumpMatches(folder, "hud", 6, {16, 16, 168, 66}, "qz_hud_640x360"));
}

// At the game's own size, keys and buttons held for a tenth of a second, as a person taps them: the frame
// must come often enough that the game sees the press and the release in different frames.
TEST(GameInterface, ShortTapsAtTheFullWindowSizeReachTheHub)
{
    if (!fs::exists("/usr/bin/xvfb-run") || !fs::exists("/usr/bin/xdotool"))
    {
        GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    }
    const fs::path folder = Scratch("xvfb-short-taps");
    const std::string log = (folder / "game.txt").string();
    // Clicks are in window pixels: the 800 x 450 interface scaled by 2; the pointer rests on the button
    // before the tap, as a hand's would. Whether the splash's Escape also freed the captured mouse depends on
    // when it lands, so a tap that started no load is followed by an Escape (which frees or captures the
    // mouse) and tried again, at most four taps ten seconds apart.
    const std::string script =
        "'" + (BinDir() / "pellow").string() + "' > '" + log +
        "' 2>&1 & pid=$!\n"
        "tries=0\n"
        "key() { xdotool keydown $1; sleep 0.1; xdotool keyup $1; sleep 0.5; }\n"
        "click() { xdotool mousemove $1 $2; sleep 1; xdotool mousedown 1; sleep 0.1; xdotool mouseup 1; }\n"
        "running() { for i in $(seq $3); do [ $(grep -c \"Level $1 running\" '" +
        log +
        "') -ge $2 ] && return 0; sleep 0.1; done; return 1; }\n"
        "running lvmenu 1 1800\n"
        "key Escape; key q; sleep 1\n"
        "for attempt in 1 2 3 4; do tries=$attempt; click 800 435; running lvhub 1 100 && break; key Escape; "
        "done\n"
        "running lvhub 1 1800\n"
        "echo \"taps: $tries\"\n"
        "kill -TERM $pid\n"
        "wait $pid; status=$?\n"
        "cat '" +
        log + "'\nexit $status\n";
    const ProgramRun run = RunProgram(
        "/usr/bin/xvfb-run", {"-a", "-s", "-screen 0 1600x900x24", "/bin/sh", "-c", script},
        {"SDL_VIDEODRIVER=x11", "SDL_VIDEO_X11_FORCE_EGL=1", "SDL_AUDIODRIVER=dummy"}, folder / "run");
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput << run.standardError;
    EXPECT_NE(run.standardOutput.find("Level lvhub running"), std::string::npos) << run.standardOutput;
}
}  // namespace
