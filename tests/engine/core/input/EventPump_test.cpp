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

// A frame's pointer motion in one window reaches the handler once, its distances added up and at its last
// position, however many other events come between its parts (a held key's repeats, clicks, key presses):
// the input service counts the motion once per motion event it is handed. The other events keep their
// order; the motion follows them.
TEST(EventPump, AFramesPointerMotionIsHandedOnOnceAfterTheOtherEventsInTheirOrder)
{
    StartSdlVideoForTests();
    SDL_Event repeat = Other(SDL_KEYDOWN);
    repeat.key.repeat = 1;
    SDL_Event space = Other(SDL_KEYDOWN);
    space.key.keysym.scancode = SDL_SCANCODE_SPACE;
    const std::vector<SDL_Event> handed =
        Pump({Motion(1, 10, 20, 1, 2), repeat, Motion(1, 13, 19, 3, -1), Motion(1, 11, 23, -2, 4),
              Other(SDL_MOUSEBUTTONDOWN), Motion(1, 16, 23, 5, 0), repeat, space, Motion(1, 17, 21, 1, -2)});
    ASSERT_EQ(handed.size(), 5u);
    EXPECT_EQ(handed[0].type, SDL_KEYDOWN);
    EXPECT_EQ(handed[0].key.repeat, 1);
    EXPECT_EQ(handed[1].type, SDL_MOUSEBUTTONDOWN);
    EXPECT_EQ(handed[2].type, SDL_KEYDOWN);
    EXPECT_EQ(handed[2].key.repeat, 1);
    EXPECT_EQ(handed[3].type, SDL_KEYDOWN);
    EXPECT_EQ(handed[3].key.keysym.scancode, SDL_SCANCODE_SPACE);
    EXPECT_EQ(handed[4].type, SDL_MOUSEMOTION);
    EXPECT_EQ(handed[4].motion.xrel, 8);
    EXPECT_EQ(handed[4].motion.yrel, 3);
    EXPECT_EQ(handed[4].motion.x, 17);
    EXPECT_EQ(handed[4].motion.y, 21);
}

// Motion in another window (or of another pointer) is joined only with its own: its position belongs to
// that window. Each window's motion comes once, in the order the windows' first motion came.
TEST(EventPump, MotionInAnotherWindowIsNotJoined)
{
    StartSdlVideoForTests();
    SDL_Event otherPointer = Motion(1, 50, 60, 7, 7);
    otherPointer.motion.which = 3;
    const std::vector<SDL_Event> handed =
        Pump({Motion(1, 10, 20, 1, 2), Motion(2, 30, 40, 3, 4), Other(SDL_KEYDOWN), Motion(1, 12, 21, 2, 1),
              Motion(2, 31, 40, 1, 0), otherPointer});
    ASSERT_EQ(handed.size(), 4u);
    EXPECT_EQ(handed[0].type, SDL_KEYDOWN);
    EXPECT_EQ(handed[1].motion.windowID, 1u);
    EXPECT_EQ(handed[1].motion.which, 0u);
    EXPECT_EQ(handed[1].motion.xrel, 3);
    EXPECT_EQ(handed[1].motion.yrel, 3);
    EXPECT_EQ(handed[1].motion.x, 12);
    EXPECT_EQ(handed[2].motion.windowID, 2u);
    EXPECT_EQ(handed[2].motion.xrel, 4);
    EXPECT_EQ(handed[2].motion.yrel, 4);
    EXPECT_EQ(handed[2].motion.x, 31);
    EXPECT_EQ(handed[3].motion.which, 3u);
    EXPECT_EQ(handed[3].motion.xrel, 7);
}
}  // namespace EventPumpTesting
