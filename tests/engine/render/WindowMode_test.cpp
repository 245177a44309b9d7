// The window-mode switch on a real X server: the test runs itself again under xvfb-run with SDL's X11
// driver, goes full screen and back a few times and checks that the window comes back to exactly the
// client rectangle it left.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/render/RHIDevice.h"
#include "engine/render/Texture.h"

namespace
{
namespace fs = std::filesystem;

constexpr const char* InnerRunVariable = "KIV_WINDOW_MODE_UNDER_X";

struct ClientRect
{
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool operator==(const ClientRect&) const = default;
};

ClientRect ReadClientRect(SDL_Window* window)
{
    ClientRect rect;
    SDL_GetWindowPosition(window, &rect.x, &rect.y);
    SDL_GetWindowSize(window, &rect.w, &rect.h);
    return rect;
}

// The X server applies moves and resizes on its own time: events are pumped until the window reports the
// wanted rectangle. A rectangle that never comes is given up after a minute, far beyond what a loaded X
// server takes.
ClientRect WaitForClientRect(SDL_Window* window, const ClientRect& wanted)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    ClientRect rect = ReadClientRect(window);
    while (!(rect == wanted) && std::chrono::steady_clock::now() < end)
    {
        SDL_PumpEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        rect = ReadClientRect(window);
    }
    return rect;
}

std::string Describe(const ClientRect& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
           std::to_string(r.h);
}

}  // namespace

TEST(WindowMode, LeavingFullScreenRestoresTheWindowedRectangleUnderX)
{
    if (std::getenv(InnerRunVariable) == nullptr)
    {
        if (!fs::exists("/usr/bin/xvfb-run"))
        {
            GTEST_SKIP() << "xvfb-run is not installed";
        }
        // The command holds only this program's own path (quoted) and fixed words.
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        ASSERT_EQ(self.find('\''), std::string::npos);
        const std::string command =
            "/usr/bin/xvfb-run -a -s '-screen 0 800x600x24' /usr/bin/env " + std::string(InnerRunVariable) +
            "=1 SDL_VIDEODRIVER=x11 '" + self +
            "' --gtest_filter=WindowMode.LeavingFullScreenRestoresTheWindowedRectangleUnderX";
        const int status = std::system(command.c_str());
        EXPECT_EQ(status, 0) << command;
        return;
    }

    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("Window mode", 120, 90, 400, 300, SDL_WINDOW_SHOWN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    const ClientRect windowed = WaitForClientRect(window, {120, 90, 400, 300});
    ASSERT_EQ(windowed.w, 400);
    ASSERT_EQ(windowed.h, 300);

    RHIDevice device;
    Texture backBuffer;
    Texture depthBuffer;
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        device.SetFullscreen(window, backBuffer, depthBuffer, true);
        EXPECT_TRUE(device.IsFullscreen());
        const ClientRect full = WaitForClientRect(window, {0, 0, 800, 600});
        EXPECT_EQ(full, (ClientRect{0, 0, 800, 600})) << "cycle " << cycle << ": " << Describe(full);
        EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS, SDL_WINDOW_BORDERLESS);

        device.SetFullscreen(window, backBuffer, depthBuffer, false);
        EXPECT_FALSE(device.IsFullscreen());
        const ClientRect back = WaitForClientRect(window, windowed);
        EXPECT_EQ(back, windowed) << "cycle " << cycle << ": " << Describe(back) << " instead of "
                                  << Describe(windowed);
        EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS, 0u);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
}
