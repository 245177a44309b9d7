// The input service's pointer with a real X server's mouse: SDL's relative mode (the captured mouse), its
// release, and motion made by xdotool. The test runs this program again under xvfb-run, where the second
// test below does the work.
#include <SDL.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/input/Input.h"

// Named, not anonymous: the unity build joins this file with the other input tests.
namespace InputUnderXServerTesting
{
namespace fs = std::filesystem;

constexpr const char* ChildVariable = "KIV_INPUT_UNDER_X";

bool InChild()
{
    return std::getenv(ChildVariable) != nullptr;
}

// Hands SDL's events to the service until a motion came (false when none came within 20 seconds), then the
// rest of what is queued.
bool HandMotion(Kiv::Input& input)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool moved = false;
    while (!moved && std::chrono::steady_clock::now() < deadline)
    {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, 100) == 0)
        {
            continue;
        }
        input.HandleEvent(event);
        moved = event.type == SDL_MOUSEMOTION && (event.motion.xrel != 0 || event.motion.yrel != 0);
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
    {
        input.HandleEvent(event);
    }
    return moved;
}

void Move(int dx, int dy)
{
    const std::string command =
        "xdotool mousemove_relative -- " + std::to_string(dx) + " " + std::to_string(dy);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Captured as the engine captures it (before its window shows), the pointer starts at the window's centre and
// each motion moves it by the motion; SDL's own report puts the first one twice as far. Freed after the
// motion has pushed it against the window's edge, the pointer and the system pointer start at the window's
// centre again, the next update reports that position (a drawn cursor goes there), and absolute motion goes
// on from there.
TEST(InputUnderXServer, InTheServerThePointerMovesByTheMotionFromTheCentre)
{
    if (!InChild())
    {
        GTEST_SKIP() << "runs under xvfb-run, started by the test below";
    }
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("Input under an X server", 0, 0, 640, 360,
                                          SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    Kiv::Input input;
    input.Initialize(window);
    input.SetRelativeMouseMode(true);
    SDL_ShowWindow(window);
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
    {
        input.HandleEvent(event);
    }
    ASSERT_TRUE(SDL_GetRelativeMouseMode());
    input.Update();
    ASSERT_TRUE(input.IsPointerKnown());
    EXPECT_EQ(input.GetValue(Kiv::Input::MouseX), 320.0f);
    EXPECT_EQ(input.GetValue(Kiv::Input::MouseY), 180.0f);

    struct Step
    {
        int dx, dy;
        float x, y;  // where the pointer is after the motion
    };
    const Step captured[] = {{7, 3, 327, 183}, {13, -5, 340, 178}, {-400, 0, 0, 178}, {30, 0, 30, 178}};
    for (const Step& step : captured)
    {
        SCOPED_TRACE(step.dx);
        Move(step.dx, step.dy);
        ASSERT_TRUE(HandMotion(input));
        input.Update();
        EXPECT_EQ(input.GetValue(Kiv::Input::MouseX), step.x);
        EXPECT_EQ(input.GetValue(Kiv::Input::MouseY), step.y);
    }

    static float reportedX = -1.0f;
    static float reportedY = -1.0f;
    ASSERT_TRUE(input.BindAction(Kiv::Input::ActionKind::TwoAxis,
                                 {Kiv::Input::MouseX, 0, Kiv::Input::MouseY, 0}, {-1, -1, -1, -1},
                                 [](Kiv::InputValue value)
                                 {
                                     reportedX = value.x;
                                     reportedY = value.y;
                                 }));
    input.SetRelativeMouseMode(false);
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 180);
    EXPECT_EQ(input.GetValue(Kiv::Input::MouseX), 320.0f);
    EXPECT_EQ(input.GetValue(Kiv::Input::MouseY), 180.0f);
    input.Update();
    EXPECT_EQ(reportedX, 320.0f);
    EXPECT_EQ(reportedY, 180.0f);
    HandMotion(input);  // what the release itself reported: the jump to the centre is no move of the mouse
    for (std::int32_t code = Kiv::Input::MotionPositiveX; code <= Kiv::Input::MotionNegativeY; ++code)
    {
        EXPECT_EQ(input.GetValue(code), 0.0f) << "motion " << code;
    }
    input.Update();
    Move(5, 2);
    ASSERT_TRUE(HandMotion(input));
    EXPECT_EQ(input.GetValue(Kiv::Input::MouseX), 325.0f);
    EXPECT_EQ(input.GetValue(Kiv::Input::MouseY), 182.0f);
    SDL_DestroyWindow(window);
    SDL_Quit();
}

TEST(InputUnderXServer, CapturedPointerStartsAtTheCentreAndMovesByTheMotion)
{
    if (InChild())
    {
        GTEST_SKIP() << "the test above runs in this server";
    }
    if (!fs::exists("/usr/bin/xvfb-run") || !fs::exists("/usr/bin/xdotool"))
    {
        GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    }
    const fs::path output =
        fs::temp_directory_path() / ("kiv-input-under-x-" + std::to_string(getpid()) + ".txt");
    const std::string command =
        "xvfb-run -a -s '-screen 0 640x360x24' env SDL_VIDEODRIVER=x11 " + std::string(ChildVariable) +
        "=1 '" + fs::read_symlink("/proc/self/exe").string() +
        "' --gtest_filter=InputUnderXServer.InTheServer* > '" + output.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream file(output);
    const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    fs::remove(output);
    EXPECT_EQ(status, 0) << log;
    EXPECT_NE(log.find("[  PASSED  ] 1 test"), std::string::npos) << log;
}
}  // namespace InputUnderXServerTesting
