#include "engine/core/input/GamepadConnections.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../SdlTestSupport.h"
#include "engine/core/input/Input.h"

namespace
{
using Kiv::Input;

struct PadCall
{
    int action;
    Kiv::InputValue value;
};
std::vector<PadCall> padCalls;

template <int N>
void RecordPad(Kiv::InputValue value)
{
    padCalls.push_back({N, value});
}

// A controller plugged in through SDL's virtual joystick driver: SDL reports it, and (once opened) its
// buttons and sticks, as it would a real one.
class VirtualPad
{
public:
    VirtualPad()
    {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Test pad";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        id = index >= 0 ? SDL_JoystickGetDeviceInstanceID(index) : -1;
    }
    ~VirtualPad() { Unplug(); }
    bool Attached() const { return id >= 0; }
    // Device indices move when another device goes: the pad is found by its instance id.
    void Unplug()
    {
        for (int index = 0; id >= 0 && index < SDL_NumJoysticks(); ++index)
        {
            if (SDL_JoystickGetDeviceInstanceID(index) == id)
            {
                SDL_JoystickDetachVirtual(index);
                id = -1;
            }
        }
    }
    // The joystick SDL opened for the controller (null while nobody opened it).
    SDL_Joystick* Joystick() const { return id >= 0 ? SDL_JoystickFromInstanceID(id) : nullptr; }

private:
    SDL_JoystickID id = -1;
};

class GamepadConnectionsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartSdlVideoForTests(); }
    void SetUp() override
    {
        padCalls.clear();
        ASSERT_TRUE(input.Initialize(nullptr));
        input.SetAnyKeyCallback(&RecordPad<99>);
        // The right stick as a look action would bind it: x = right minus left, y = down minus up.
        ASSERT_TRUE(input.BindAction(Input::ActionKind::TwoAxis, {0, 0, 0, 0},
                                     {Input::GamepadAxisPositiveBase + SDL_CONTROLLER_AXIS_RIGHTX,
                                      Input::GamepadAxisNegativeBase + SDL_CONTROLLER_AXIS_RIGHTX,
                                      Input::GamepadAxisPositiveBase + SDL_CONTROLLER_AXIS_RIGHTY,
                                      Input::GamepadAxisNegativeBase + SDL_CONTROLLER_AXIS_RIGHTY},
                                     &RecordPad<1>));
        ASSERT_TRUE(input.BindAction(Input::ActionKind::Button, {0, 0, 0, 0},
                                     {SDL_CONTROLLER_BUTTON_A, -1, -1, -1}, &RecordPad<2>));
        Frame();
        padCalls.clear();
    }
    // One frame as the engine runs it: SDL's queue drained into the input service, then its update.
    void Frame()
    {
        SDL_PumpEvents();
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0)
        {
            input.HandleEvent(event);
        }
        input.Update();
    }
    std::vector<PadCall> CallsOf(int action) const
    {
        std::vector<PadCall> found;
        for (const PadCall& call : padCalls)
        {
            if (call.action == action)
            {
                found.push_back(call);
            }
        }
        return found;
    }

    Input input;
};

TEST_F(GamepadConnectionsTest, PluggedInPadIsOpenedAndItsButtonsAndSticksReachTheActions)
{
    VirtualPad pad;
    ASSERT_TRUE(pad.Attached()) << SDL_GetError();
    Frame();
    ASSERT_EQ(input.GetOpenGamepadCount(), 1u) << "the device-added event opens the controller";
    SDL_Joystick* joystick = pad.Joystick();
    ASSERT_NE(joystick, nullptr);

    // A button: the any-key event and the bound action, from the gamepad.
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    Frame();
    ASSERT_EQ(CallsOf(99).size(), 1u);
    EXPECT_EQ(CallsOf(99)[0].value.device, 2);
    EXPECT_EQ(CallsOf(99)[0].value.state, 1);
    ASSERT_EQ(CallsOf(2).size(), 1u);
    EXPECT_EQ(CallsOf(2)[0].value.state, 1);

    // The right stick pushed right, well past the dead zone: the look action's x follows it.
    padCalls.clear();
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    Frame();
    EXPECT_FLOAT_EQ(input.GetGamepadValue(Input::GamepadAxisPositiveBase + SDL_CONTROLLER_AXIS_RIGHTX), 1.0f);
    ASSERT_FALSE(CallsOf(1).empty());
    EXPECT_FLOAT_EQ(CallsOf(1).back().value.x, 1.0f);
    EXPECT_EQ(CallsOf(1).back().value.device, 2);

    // Unplugged while the button is held and the stick pushed: closed, and nothing stays held.
    padCalls.clear();
    pad.Unplug();
    Frame();
    EXPECT_EQ(input.GetOpenGamepadCount(), 0u);
    EXPECT_EQ(input.GetGamepadValue(SDL_CONTROLLER_BUTTON_A), 0.0f);
    EXPECT_EQ(input.GetGamepadValue(Input::GamepadAxisPositiveBase + SDL_CONTROLLER_AXIS_RIGHTX), 0.0f);
    ASSERT_EQ(CallsOf(2).size(), 1u);
    EXPECT_EQ(CallsOf(2)[0].value.state, 2) << "the held button is released";
    ASSERT_FALSE(CallsOf(1).empty());
    EXPECT_EQ(CallsOf(1).back().value.x, 0.0f) << "the stick is back at rest";
}

TEST_F(GamepadConnectionsTest, ReportedTwiceOpensOnceAndOnlyItsOwnRemovalCloses)
{
    VirtualPad first;
    VirtualPad second;
    ASSERT_TRUE(first.Attached() && second.Attached()) << SDL_GetError();
    Frame();
    ASSERT_EQ(input.GetOpenGamepadCount(), 2u);

    // A repeated device-added report for the first pad opens nothing more.
    SDL_Event again{};
    again.type = SDL_CONTROLLERDEVICEADDED;
    again.cdevice.which = 0;
    input.HandleEvent(again);
    EXPECT_EQ(input.GetOpenGamepadCount(), 2u);

    // A removal of a controller that was never opened changes nothing.
    SDL_Event stranger{};
    stranger.type = SDL_CONTROLLERDEVICEREMOVED;
    stranger.cdevice.which = 987654;
    input.HandleEvent(stranger);
    EXPECT_EQ(input.GetOpenGamepadCount(), 2u);

    // One of two gone: the other stays open and its button still arrives.
    first.Unplug();
    Frame();
    EXPECT_EQ(input.GetOpenGamepadCount(), 1u);
    padCalls.clear();
    SDL_Joystick* joystick = second.Joystick();
    ASSERT_NE(joystick, nullptr);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    Frame();
    EXPECT_EQ(CallsOf(2).size(), 1u);
}

// A button pressed in the frame the pad is unplugged in, or tapped in that frame or the one before: the
// press is seen in its frame and the button released once, in the next frame; the unplugging neither loses
// the press nor releases the button a second time.
TEST_F(GamepadConnectionsTest, AButtonPressedOrTappedAsThePadGoesIsPressedThenReleasedOnce)
{
    struct Case
    {
        const char* name;
        std::vector<Uint32> events;  // pushed in the first frame
        int unplugFrame;             // 0 with the events, 1 in the frame after
    };
    const std::vector<Case> cases = {
        {"tapped as the pad goes", {SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP}, 0},
        {"pressed as the pad goes", {SDL_CONTROLLERBUTTONDOWN}, 0},
        {"tapped the frame before the pad goes", {SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VirtualPad pad;
        ASSERT_TRUE(pad.Attached()) << SDL_GetError();
        Frame();
        ASSERT_EQ(input.GetOpenGamepadCount(), 1u);
        padCalls.clear();

        for (const Uint32 type : c.events)
        {
            SDL_Event event{};
            event.type = type;
            event.cbutton.button = SDL_CONTROLLER_BUTTON_A;
            ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        }
        // The press, then the release, then nothing; the pad goes in the first or the second frame.
        const std::vector<std::uint8_t> states = {1, 2, 0};
        for (std::size_t frame = 0; frame < states.size(); ++frame)
        {
            if (static_cast<int>(frame) == c.unplugFrame)
            {
                pad.Unplug();
            }
            padCalls.clear();
            Frame();
            if (states[frame] == 0)
            {
                EXPECT_TRUE(CallsOf(2).empty()) << "frame " << frame;
                continue;
            }
            ASSERT_EQ(CallsOf(2).size(), 1u) << "frame " << frame;
            EXPECT_EQ(CallsOf(2)[0].value.state, states[frame]) << "frame " << frame;
        }
        EXPECT_EQ(input.GetOpenGamepadCount(), 0u);
        EXPECT_EQ(input.GetGamepadValue(SDL_CONTROLLER_BUTTON_A), 0.0f);
    }
}
}  // namespace
