// Presses and releases that reach the input service within one frame, as a quick tap does on a slow frame:
// real SDL events pushed into SDL's queue and taken by the engine's event pump, then one update a frame.
#include <SDL.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "../SdlTestSupport.h"
#include "InputEvents.h"
#include "engine/core/input/EventPump.h"
#include "engine/core/input/Input.h"

// Named, not anonymous: the unity build joins this file with the other input tests.
namespace SameFrameTapTesting
{
using Kiv::Input;
using Kind = Kiv::Input::ActionKind;

constexpr int AnyKey = 0;
constexpr int Charge = 1;  // Left Shift
constexpr int Flame = 2;   // the left mouse button
constexpr int Jump = 3;    // Space
constexpr int PadA = 4;    // the gamepad's A button
constexpr int Move = 5;    // x = A minus D, y = W minus S

struct Call
{
    int action;
    Kiv::InputValue value;
};
std::vector<Call> calls;

using InputEvents::Key;
using InputEvents::MouseButton;
using InputEvents::PadButton;

SDL_Event LeftButton(bool down)
{
    return MouseButton(down, SDL_BUTTON_LEFT);
}

SDL_Event ButtonA(bool down)
{
    return PadButton(down, SDL_CONTROLLER_BUTTON_A);
}

// Pointer motion in no window of ours: it only moves the pointer.
SDL_Event Motion(int dx, int dy)
{
    return InputEvents::Motion(0, 0, 0, dx, dy);
}

template <int N>
void Record(Kiv::InputValue value)
{
    calls.push_back({N, value});
}

// What one frame's update handed one action: whether its callback ran, the state (0 when it did not) and
// x, y.
struct Seen
{
    bool called = false;
    std::uint8_t state = 0;
    float x = 0.0f;
    float y = 0.0f;
    std::uint8_t device = 0;
};

class SameFrameTaps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartSdlVideoForTests();
        calls.clear();
        ASSERT_TRUE(input.Initialize(nullptr));
        ASSERT_TRUE(input.BindAction(Kind::Button, {SDL_SCANCODE_LSHIFT, 0, 0, 0}, NoPads, &Record<Charge>));
        ASSERT_TRUE(input.BindAction(Kind::Button, {Input::MouseButtonBase + SDL_BUTTON_LEFT, 0, 0, 0},
                                     NoPads, &Record<Flame>));
        ASSERT_TRUE(input.BindAction(Kind::Button, {SDL_SCANCODE_SPACE, 0, 0, 0}, NoPads, &Record<Jump>));
        ASSERT_TRUE(input.BindAction(Kind::Button, {0, 0, 0, 0}, {SDL_CONTROLLER_BUTTON_A, -1, -1, -1},
                                     &Record<PadA>));
        ASSERT_TRUE(input.BindAction(Kind::TwoAxis,
                                     {SDL_SCANCODE_A, SDL_SCANCODE_D, SDL_SCANCODE_W, SDL_SCANCODE_S}, NoPads,
                                     &Record<Move>));
        input.SetAnyKeyCallback(&Record<AnyKey>);
        Frame({});  // the first frame reports the (absent) motion as stopped once
    }

    // One frame: the events go through SDL's queue and the engine's pump, then the update runs.
    void Frame(const std::vector<SDL_Event>& events)
    {
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        for (SDL_Event event : events)
        {
            ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        }
        calls.clear();
        Kiv::PollEventsJoiningMotion([this](const SDL_Event& event) { input.HandleEvent(event); });
        input.Update();
    }

    static Seen Of(int action)
    {
        Seen seen;
        for (const Call& call : calls)
        {
            if (call.action == action)
            {
                EXPECT_FALSE(seen.called) << "a second call of action " << action << " in one update";
                seen = {true, call.value.state, call.value.x, call.value.y, call.value.device};
            }
        }
        return seen;
    }

    static constexpr std::array<std::int32_t, 4> NoPads{-1, -1, -1, -1};
    Input input;
};

// A press and its release in one frame: that frame's update sees the press, with the button's value 1,
// and the next frame's update the release, with 0, on every kind of device; repeats change nothing. A
// quick click (50-100 ms) falls within one frame below about 15 frames a second.
TEST_F(SameFrameTaps, APressReleasedInItsFrameIsSeenThenReleasedTheNextFrame)
{
    struct Case
    {
        const char* name;
        int action;
        std::vector<SDL_Event> events;
        std::int32_t code;  // its value in the keyboard-or-mouse table, or -1 - the gamepad button
        std::uint8_t device;
    };
    const std::vector<Case> cases = {
        {"Left Shift",
         Charge,
         {Key(true, SDL_SCANCODE_LSHIFT), Key(false, SDL_SCANCODE_LSHIFT)},
         SDL_SCANCODE_LSHIFT,
         0},
        {"left mouse button", Flame, {LeftButton(true), LeftButton(false)}, Input::MouseButtonBase + 1, 0},
        {"Space",
         Jump,
         {Key(true, SDL_SCANCODE_SPACE), Key(false, SDL_SCANCODE_SPACE)},
         SDL_SCANCODE_SPACE,
         0},
        {"Space with a repeat between",
         Jump,
         {Key(true, SDL_SCANCODE_SPACE), Key(true, SDL_SCANCODE_SPACE, true), Key(false, SDL_SCANCODE_SPACE)},
         SDL_SCANCODE_SPACE,
         0},
        {"gamepad A", PadA, {ButtonA(true), ButtonA(false)}, -1 - SDL_CONTROLLER_BUTTON_A, 2},
        {"a click among pointer motion",
         Flame,
         {Motion(3, 1), LeftButton(true), Motion(2, 0), LeftButton(false)},
         Input::MouseButtonBase + 1,
         0},
    };
    const auto value = [this](std::int32_t code)
    { return code >= 0 ? input.GetValue(code) : input.GetGamepadValue(-1 - code); };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Frame(c.events);
        EXPECT_EQ(Of(c.action).state, 1);
        EXPECT_EQ(Of(c.action).device, c.device);
        EXPECT_EQ(value(c.code), 1.0f) << "held through the frame that saw the press";
        Frame({});
        EXPECT_EQ(Of(c.action).state, 2);
        EXPECT_EQ(value(c.code), 0.0f);
        Frame({});
        EXPECT_EQ(Of(c.action).state, 0) << "nothing more";
    }
}

// Several presses and releases of one button in one frame: at least one press is seen, and the button ends
// as the last event left it; a button pressed and released over two frames, as before.
TEST_F(SameFrameTaps, RepeatedTapsInOneFrameEndInTheLastEventsState)
{
    const SDL_Event down = Key(true, SDL_SCANCODE_SPACE);
    const SDL_Event up = Key(false, SDL_SCANCODE_SPACE);
    struct Case
    {
        const char* name;
        std::vector<std::vector<SDL_Event>> frames;
        std::vector<std::uint8_t> states;  // the jump's state at each frame's update (0 no call)
        float value;                       // Space's value after the last frame
    };
    const std::vector<Case> cases = {
        {"press, release, press", {{down, up, down}, {}}, {1, 0}, 1.0f},
        {"two taps", {{down, up, down, up}, {}}, {1, 2}, 0.0f},
        {"three taps", {{down, up, down, up, down, up}, {}, {}}, {1, 2, 0}, 0.0f},
        {"a tap, then a hold begun the next frame", {{down, up}, {down}, {}}, {1, 1, 0}, 1.0f},
        {"a tap, then another the next frame", {{down, up}, {down, up}, {}}, {1, 1, 2}, 0.0f},
        {"a tap, then a hold let go the frame after", {{down, up}, {down}, {up}}, {1, 1, 2}, 0.0f},
        {"held over two frames", {{down}, {up}, {}}, {1, 2, 0}, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.frames.size(), c.states.size());
        for (std::size_t frame = 0; frame < c.frames.size(); ++frame)
        {
            Frame(c.frames[frame]);
            EXPECT_EQ(Of(Jump).state, c.states[frame]) << "frame " << frame;
        }
        EXPECT_EQ(input.GetValue(SDL_SCANCODE_SPACE), c.value);
        Frame({up});  // let go, whatever the case left
        Frame({});
    }
}

// Taps of several buttons in one frame: each press is seen in that frame, each release in the next, in the
// order they came (the any-key callback takes the first); a button held meanwhile is not disturbed.
TEST_F(SameFrameTaps, TapsOfSeveralButtonsKeepTheirOrder)
{
    Frame({Key(true, SDL_SCANCODE_LSHIFT)});
    Frame(
        {LeftButton(true), Key(true, SDL_SCANCODE_SPACE), LeftButton(false), Key(false, SDL_SCANCODE_SPACE)});
    EXPECT_EQ(Of(Flame).state, 1);
    EXPECT_EQ(Of(Jump).state, 1);
    EXPECT_EQ(Of(Charge).state, 0);
    EXPECT_EQ(Of(AnyKey).device, 1);
    EXPECT_EQ(Of(AnyKey).state, 1);

    Frame({});
    EXPECT_EQ(Of(Flame).state, 2);
    EXPECT_EQ(Of(Jump).state, 2);
    EXPECT_EQ(Of(Charge).state, 0);
    EXPECT_EQ(Of(AnyKey).device, 1) << "the mouse button was let go first";
    EXPECT_EQ(Of(AnyKey).state, 2);
    EXPECT_EQ(input.GetValue(SDL_SCANCODE_LSHIFT), 1.0f);

    // The other order, and the keyboard's release of a key pressed long before in the same frame.
    Frame({Key(true, SDL_SCANCODE_SPACE), LeftButton(true), Key(false, SDL_SCANCODE_LSHIFT),
           Key(false, SDL_SCANCODE_SPACE), LeftButton(false)});
    EXPECT_EQ(Of(Jump).state, 1);
    EXPECT_EQ(Of(Flame).state, 1);
    EXPECT_EQ(Of(Charge).state, 2) << "a held key's release is not held back";
    Frame({});
    EXPECT_EQ(Of(AnyKey).device, 0) << "Space was let go before the mouse button";
    EXPECT_EQ(Of(Jump).state, 2);
    EXPECT_EQ(Of(Flame).state, 2);
}

// The any-key callback sees a tap as a press in its frame and as a release in the next, for keys, mouse
// buttons and gamepad buttons (the start menu goes on at the release).
TEST_F(SameFrameTaps, AnyKeySeesTheTapsPressThenItsRelease)
{
    const std::vector<std::pair<std::vector<SDL_Event>, std::uint8_t>> taps = {
        {{Key(true, SDL_SCANCODE_Q), Key(false, SDL_SCANCODE_Q)}, 0},
        {{LeftButton(true), LeftButton(false)}, 1},
        {{ButtonA(true), ButtonA(false)}, 2},
    };
    for (const auto& [events, device] : taps)
    {
        SCOPED_TRACE(device);
        Frame(events);
        EXPECT_EQ(Of(AnyKey).state, 1);
        EXPECT_EQ(Of(AnyKey).device, device);
        Frame({});
        EXPECT_EQ(Of(AnyKey).state, 2);
        EXPECT_EQ(Of(AnyKey).device, device);
        Frame({});
        EXPECT_EQ(Of(AnyKey).state, 0);
    }
}

// An axis action bound to keys sees a key tapped within a frame as held for that frame, then let go.
TEST_F(SameFrameTaps, AnAxisKeyTappedInAFrameMovesForThatFrame)
{
    Frame({Key(true, SDL_SCANCODE_W), Key(false, SDL_SCANCODE_W)});
    EXPECT_TRUE(Of(Move).called);
    EXPECT_EQ(Of(Move).x, 0.0f);
    EXPECT_EQ(Of(Move).y, 1.0f);
    Frame({});
    EXPECT_TRUE(Of(Move).called);
    EXPECT_EQ(Of(Move).y, 0.0f);
    Frame({});
    EXPECT_FALSE(Of(Move).called);
}
}  // namespace SameFrameTapTesting
