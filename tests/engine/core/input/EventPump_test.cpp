#include "engine/core/input/EventPump.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <vector>

#include "../SdlTestSupport.h"

// Named, not anonymous: the unity build joins this file with the input tests, which have a Motion of their
// own.
namespace EventPumpTesting
{
SDL_Event Motion(Uint32 window, int x, int y, int dx, int dy)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = window;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    return event;
}

SDL_Event Other(Uint32 type)
{
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEBUTTONDOWN)
    {
        event.button.button = SDL_BUTTON_LEFT;
    }
    else
    {
        event.key.keysym.scancode = SDL_SCANCODE_W;
    }
    return event;
}

// Queues the events and pumps them; what SDL adds of its own (window events) is left out.
std::vector<SDL_Event> Pump(const std::vector<SDL_Event>& queued)
{
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (SDL_Event event : queued)
    {
        EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    std::vector<SDL_Event> handed;
    Kiv::PollEventsJoiningMotion(
        [&](const SDL_Event& event)
        {
            if (event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEBUTTONDOWN ||
                event.type == SDL_KEYDOWN)
            {
                handed.push_back(event);
            }
        });
    return handed;
}

// A run of motion reaches the handler once, its distances added up and at its last position; a button or
// key between runs keeps its place, so a click still lands where the pointer was when it was pressed.
TEST(EventPump, ARunOfPointerMotionIsHandedOnOnceAndOtherEventsKeepTheirPlace)
{
    StartSdlVideoForTests();
    const std::vector<SDL_Event> handed =
        Pump({Motion(1, 10, 20, 1, 2), Motion(1, 13, 19, 3, -1), Motion(1, 11, 23, -2, 4),
              Other(SDL_MOUSEBUTTONDOWN), Motion(1, 16, 23, 5, 0), Other(SDL_KEYDOWN)});
    ASSERT_EQ(handed.size(), 4u);
    EXPECT_EQ(handed[0].type, SDL_MOUSEMOTION);
    EXPECT_EQ(handed[0].motion.xrel, 2);
    EXPECT_EQ(handed[0].motion.yrel, 5);
    EXPECT_EQ(handed[0].motion.x, 11);
    EXPECT_EQ(handed[0].motion.y, 23);
    EXPECT_EQ(handed[1].type, SDL_MOUSEBUTTONDOWN);
    EXPECT_EQ(handed[2].type, SDL_MOUSEMOTION);
    EXPECT_EQ(handed[2].motion.xrel, 5);
    EXPECT_EQ(handed[2].motion.x, 16);
    EXPECT_EQ(handed[3].type, SDL_KEYDOWN);
}

// Motion in another window is a run of its own: its position belongs to that window.
TEST(EventPump, MotionInAnotherWindowIsNotJoined)
{
    StartSdlVideoForTests();
    const std::vector<SDL_Event> handed =
        Pump({Motion(1, 10, 20, 1, 2), Motion(2, 30, 40, 3, 4), Motion(2, 31, 40, 1, 0)});
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0].motion.windowID, 1u);
    EXPECT_EQ(handed[0].motion.xrel, 1);
    EXPECT_EQ(handed[1].motion.windowID, 2u);
    EXPECT_EQ(handed[1].motion.xrel, 4);
    EXPECT_EQ(handed[1].motion.yrel, 4);
    EXPECT_EQ(handed[1].motion.x, 31);
}
}  // namespace EventPumpTesting
