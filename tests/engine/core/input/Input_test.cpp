/*
 * Feeds hand-built SDL events to the input service and checks what it stores, queues and reports.
 * An event passed to HandleEvent changes the value tables at once and queues the codes it touched;
 * Update then turns the queue into at most one call per bound action. The callbacks append to one
 * shared list, which the tests read after each update and must clear before the next step they
 * want to count. The SDL window lives for the whole suite, while every test gets a new input
 * service with nothing bound. One test attaches a virtual controller, because its dead zone
 * depends on a second axis that the event doesn't carry.
 */
#include "engine/core/input/Input.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "../SdlTestSupport.h"
#include "InputEvents.h"
#include "engine/core/window/SDLWindow.h"

namespace
{
using Kiv::Input;
using Kind = Kiv::Input::ActionKind;

// One run of a callback. The action is the number given to Record when it was bound, which is the
// test's own label and need not match the service's slot.
struct InputCall
{
    int action;
    Kiv::InputValue value;
};
// Shared by the whole file because Record is a free function with no object to write to. Entries
// stand in the order the callbacks ran, which the ordering test relies on.
std::vector<InputCall> calls;

// Each N makes a separate function, so the number in the list tells which binding ran. Several
// bindings may share one N, as in the test that fills all the slots.
template <int N>
void Record(Kiv::InputValue value)
{
    calls.push_back({N, value});
}

// An empty gamepad slot is -1, not 0 as for keys and mouse codes, because 0 is a real gamepad
// button, SDL_CONTROLLER_BUTTON_A.
constexpr std::array<std::int32_t, 4> NoPads{-1, -1, -1, -1};

using InputEvents::Key;
using InputEvents::Motion;
using InputEvents::MouseButton;
using InputEvents::PadButton;

// Fills just the precise fields. The integer x and y stay 0, so an expected value such as 1.5 can
// only have come from the precise ones.
SDL_Event Wheel(float x, float y)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.preciseX = x;
    event.wheel.preciseY = y;
    return event;
}

// The default id belongs to no controller opened here, so the event's own axis is all there is to
// judge. The radial dead zone test passes a real instance id instead, so that the stick's other
// axis can be read.
SDL_Event Axis(Uint8 axis, Sint16 value, SDL_JoystickID which = 4242)
{
    SDL_Event event{};
    event.type = SDL_CONTROLLERAXISMOTION;
    event.caxis.which = which;
    event.caxis.axis = axis;
    event.caxis.value = value;
    return event;
}

// GoogleTest builds a new fixture object for each test, so bindings, held keys and queued codes
// can't leak from one test to the next; the static window does carry over.
class InputTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        StartSdlVideoForTests();
        window = new Kiv::Internal::WM::SDLWindow();
        // The clamping test expects 200 as the largest window-relative x, so this width and that
        // test must change together.
        ASSERT_TRUE(window->Create(200, 100, "Input test", nullptr));
    }
    static void TearDownTestSuite()
    {
        delete window;
        window = nullptr;
    }
    void SetUp() override
    {
        calls.clear();
        ASSERT_TRUE(input.Initialize(window->GetHandle()));
        // Runs before a test binds anything, so the stop report reaches no callback and doesn't
        // disturb the tests that count calls or pending codes.
        input.Update();  // the first frame reports the (absent) motion as stopped once
        calls.clear();
    }
    Uint32 WindowId() const { return SDL_GetWindowID(window->GetHandle()); }
    // HandleEvent must return true even for events that change nothing, such as codes outside the
    // tables, so a passing Send doesn't show that a value was stored.
    void Send(const SDL_Event& event) { EXPECT_TRUE(input.HandleEvent(event)); }

    static Kiv::Internal::WM::SDLWindow* window;
    Input input;
};
Kiv::Internal::WM::SDLWindow* InputTest::window = nullptr;

// For a button action, state 1 is a press and 2 a release, while the stored value of a key stays
// 1.0 for as long as it is held.
TEST_F(InputTest, ButtonActionsReportPressAndReleaseOncePerFrame)
{
    ASSERT_TRUE(
        input.BindAction(Kind::Button, {SDL_SCANCODE_SPACE, SDL_SCANCODE_RETURN, 0, 0}, NoPads, &Record<1>));

    Send(Key(true, SDL_SCANCODE_SPACE));
    input.Update();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].action, 1);
    EXPECT_EQ(calls[0].value.state, 1);
    EXPECT_EQ(calls[0].value.device, 0);
    EXPECT_EQ(calls[0].value.word, -1);
    EXPECT_EQ(input.GetValue(SDL_SCANCODE_SPACE), 1.0f);

    // Holding produces no further triggers from repeats.
    calls.clear();
    Send(Key(true, SDL_SCANCODE_SPACE, true));
    input.Update();
    EXPECT_TRUE(calls.empty());

    // The other key pressed, then the first released while it is held: the release still reports 2.
    Send(Key(true, SDL_SCANCODE_RETURN));
    input.Update();
    calls.clear();
    Send(Key(false, SDL_SCANCODE_SPACE));
    input.Update();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].value.state, 2);
    EXPECT_EQ(input.GetValue(SDL_SCANCODE_RETURN), 1.0f);
}

// For keys, x is slot 0 minus slot 1: with A alone held that is 0 - 1 = -1. State stays 0 because
// an axis action reports no press or release.
TEST_F(InputTest, OneAxisActionsSubtractTheOddSlots)
{
    ASSERT_TRUE(input.BindAction(Kind::OneAxis, {SDL_SCANCODE_D, SDL_SCANCODE_A, 0, 0}, NoPads, &Record<1>));
    Send(Key(true, SDL_SCANCODE_A));
    input.Update();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].value.x, -1.0f);
    EXPECT_EQ(calls[0].value.y, 0.0f);
    EXPECT_EQ(calls[0].value.state, 0);

    calls.clear();
    Send(Key(false, SDL_SCANCODE_A));
    input.Update();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].value.x, 0.0f);  // recomputed on release
}

TEST_F(InputTest, TwoAxisActionAccumulatesOneCompositionPerPendingInput)
{
    ASSERT_TRUE(input.BindAction(
        Kind::TwoAxis, {SDL_SCANCODE_A, SDL_SCANCODE_D, SDL_SCANCODE_W, SDL_SCANCODE_S}, NoPads, &Record<1>));
    // Both keys are stored before the update composes anything, so each of the two compositions
    // sees (0 - 1, 1 - 0), and together they give (-2, 2).
    Send(Key(true, SDL_SCANCODE_W));
    Send(Key(true, SDL_SCANCODE_D));
    input.Update();
    ASSERT_EQ(calls.size(), 1u);
    // Each of the two inputs composes (x = A - D, y = W - S) into the same value; keyboard values are
    // not clamped.
    EXPECT_EQ(calls[0].value.x, -2.0f);
    EXPECT_EQ(calls[0].value.y, 2.0f);
}

TEST_F(InputTest, CallbacksRunInAscendingActionOrder)
{
    ASSERT_TRUE(input.BindAction(Kind::Button, {SDL_SCANCODE_Q, 0, 0, 0}, NoPads, &Record<1>));
    ASSERT_TRUE(input.BindAction(Kind::Button, {SDL_SCANCODE_E, SDL_SCANCODE_Q, 0, 0}, NoPads, &Record<2>));
    // E arrives first and belongs to action 2 alone, so reporting by arrival would put 2 first.
    // Action 2 has both its keys queued and is still called once.
    Send(Key(true, SDL_SCANCODE_E));
    Send(Key(true, SDL_SCANCODE_Q));
    input.Update();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].action, 1);
    EXPECT_EQ(calls[1].action, 2);
}

TEST_F(InputTest, RelativeMotionSumsPerFrameAndReportsOneStopAfterwards)
{
    ASSERT_TRUE(input.BindAction(
        Kind::TwoAxis,
        {Input::MotionPositiveX, Input::MotionNegativeX, Input::MotionPositiveY, Input::MotionNegativeY},
        NoPads, &Record<1>));
    // Relative motion adds up, 3 + 4 = 7 to the right and 2 + 1 = 3 upwards, the latter kept as a
    // positive amount under the negative code. The position is not summed: the last event's (14,
    // 19) stands.
    Send(Motion(WindowId(), 10, 20, 3, -2));
    Send(Motion(WindowId(), 14, 19, 4, -1));
    EXPECT_EQ(input.GetValue(Input::MotionPositiveX), 7.0f);
    EXPECT_EQ(input.GetValue(Input::MotionNegativeY), 3.0f);
    EXPECT_EQ(input.GetValue(Input::MouseX), 14.0f);
    EXPECT_EQ(input.GetValue(Input::MouseY), 19.0f);
    EXPECT_EQ(input.GetPendingCount(), 12u);  // six codes per motion event
    input.Update();
    ASSERT_EQ(calls.size(), 1u);
    // Four compositions (two x-motion and two y-motion codes queued), each of (7, -3); mouse values are
    // composed with device 0 and so not clamped.
    EXPECT_EQ(calls[0].value.x, 28.0f);
    EXPECT_EQ(calls[0].value.y, -12.0f);
    EXPECT_EQ(input.GetValue(Input::MotionPositiveX), 0.0f);

    calls.clear();
    input.Update();  // still: one zero report
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].value.x, 0.0f);
    EXPECT_EQ(calls[0].value.y, 0.0f);

    calls.clear();
    input.Update();  // still again: nothing
    EXPECT_TRUE(calls.empty());
}

TEST_F(InputTest, WindowRelativePositionIsClampedToTheWindow)
{
    int windowX = 0;
    int windowY = 0;
    SDL_GetWindowPosition(window->GetHandle(), &windowX, &windowY);
    // The service takes the event's position as one on the screen and subtracts the window's, so
    // the test adds the window's position first.
    Send(Motion(WindowId(), windowX + 50, windowY + 40, 0, 0));
    EXPECT_EQ(input.GetValue(Input::MouseWindowX), 50.0f);
    EXPECT_EQ(input.GetValue(Input::MouseWindowY), 40.0f);
    // The upper limit is the full width: 5000 becomes 200, not 199. On the other axis, -10 becomes
    // 0.
    Send(Motion(WindowId(), windowX + 5000, windowY - 10, 0, 0));
    EXPECT_EQ(input.GetValue(Input::MouseWindowX), 200.0f);
    EXPECT_EQ(input.GetValue(Input::MouseWindowY), 0.0f);
}

// With no window to relate it to, the motion queues nothing, so an action bound to the motion
// codes would not be called for it.
TEST_F(InputTest, MotionOfAnUnknownWindowOnlyStoresThePosition)
{
    Send(Motion(987654, 30, 40, 5, 5));
    EXPECT_EQ(input.GetValue(Input::MouseX), 30.0f);
    EXPECT_EQ(input.GetValue(Input::MouseY), 40.0f);
    EXPECT_EQ(input.GetValue(Input::MotionPositiveX), 0.0f);
    EXPECT_EQ(input.GetPendingCount(), 0u);
}

TEST_F(InputTest, WheelSetsOneDirectionAndClearsTheOther)
{
    ASSERT_TRUE(input.BindAction(
        Kind::TwoAxis,
        {Input::WheelPositiveX, Input::WheelNegativeX, Input::WheelPositiveY, Input::WheelNegativeY}, NoPads,
        &Record<1>));
    Send(Wheel(0.0f, 2.0f));
    // The wheel replaces instead of summing: after 2.0 and then -0.5, the positive code holds 0
    // and the negative one 0.5, not a net 1.5.
    Send(Wheel(-1.5f, -0.5f));
    EXPECT_EQ(input.GetValue(Input::WheelPositiveY), 0.0f);
    EXPECT_EQ(input.GetValue(Input::WheelNegativeY), 0.5f);
    EXPECT_EQ(input.GetValue(Input::WheelNegativeX), 1.5f);
    // One code comes from the first event, whose x is 0 and queues nothing, and two from the
    // second.
    EXPECT_EQ(input.GetPendingCount(), 3u);
    input.Update();
    ASSERT_EQ(calls.size(), 1u);
    // Three compositions of (x -= 1.5, y -= 0.5).
    EXPECT_EQ(calls[0].value.x, -4.5f);
    EXPECT_EQ(calls[0].value.y, -1.5f);
    EXPECT_EQ(input.GetValue(Input::WheelNegativeX), 0.0f);  // wheel values live one frame
}

TEST_F(InputTest, GamepadAxisDeadZoneValues)
{
    struct Case
    {
        Sint16 raw;
        std::int32_t code;
        float expected;
    };
    // Outside the dead zone a value is rescaled from 0.15..1 to 0..1, so 16384 gives about 0.41.
    // 4916 is the smallest positive raw value outside it, since 0.15 * 32767 is 4915.05. -32768 /
    // 32767 is slightly beyond -1, by more than the tolerance, yet the result must be -1.
    const std::vector<Case> cases = {
        {32767, Input::GamepadAxisPositiveBase + 0, 1.0f},
        {-32768, Input::GamepadAxisNegativeBase + 0, -1.0f},
        {16384, Input::GamepadAxisPositiveBase + 0, (16384.0f / 32767.0f - 0.15f) / 0.85f},
        {4916, Input::GamepadAxisPositiveBase + 0, (4916.0f / 32767.0f - 0.15f) / 0.85f},
    };
    for (const Case& c : cases)
    {
        Send(Axis(SDL_CONTROLLER_AXIS_LEFTX, c.raw));
        EXPECT_NEAR(input.GetGamepadValue(c.code), c.expected, 1e-6f) << c.raw;
        input.Update();
    }
}

TEST_F(InputTest, StickReturningInsideTheDeadZoneZeroesBothAxesOnce)
{
    ASSERT_TRUE(input.BindAction(Kind::TwoAxis, {0, 0, 0, 0}, {27, 33, 28, 34}, &Record<1>));
    // 20000 / 32767 is about 0.61, which the rescaling turns into about 0.54, stored under code
    // 27.
    Send(Axis(SDL_CONTROLLER_AXIS_LEFTX, 20000));
    input.Update();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].value.device, 2);
    EXPECT_NEAR(calls[0].value.x, (20000.0f / 32767.0f - 0.15f) / 0.85f, 1e-6f);

    // The other side inside the dead zone: its direction code is not active, nothing changes.
    calls.clear();
    Send(Axis(SDL_CONTROLLER_AXIS_LEFTX, -100));
    EXPECT_EQ(input.GetPendingCount(), 0u);
    EXPECT_GT(input.GetGamepadValue(27), 0.0f);

    // Inside the dead zone on the active side: four codes zeroed and queued once.
    Send(Axis(SDL_CONTROLLER_AXIS_LEFTX, 100));
    EXPECT_EQ(input.GetPendingCount(), 4u);
    EXPECT_EQ(input.GetGamepadValue(27), 0.0f);
    input.Update();
    // The four queued codes still make a single call, and four compositions of zeros add up to a
    // plain stop.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].value.x, 0.0f);
    EXPECT_EQ(calls[0].value.y, 0.0f);

    // Now inactive: a second event inside the dead zone does nothing.
    Send(Axis(SDL_CONTROLLER_AXIS_LEFTX, 100));
    EXPECT_EQ(input.GetPendingCount(), 0u);
}

// A stick held mostly along one axis: the other axis, deflected less than the dead zone, is still outside
// the radial dead zone and stores a small value of the opposite sign.
TEST_F(InputTest, RadialDeadZoneReadsThePartnerAxisOfARealController)
{
    // No window has focus in the test: let SDL take the controller's state anyway.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                 SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_GameController* controller = SDL_GameControllerOpen(device);
    ASSERT_NE(controller, nullptr) << SDL_GetError();
    SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, 20000);
    // A virtual axis shows its new value only after an update. The assertion below makes sure SDL
    // really took it, or the dead zone checks would fail for the wrong reason.
    SDL_GameControllerUpdate();
    ASSERT_EQ(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY), 20000);

    // The stick's length is about sqrt(0.061² + 0.610²) = 0.613, well outside 0.15, so x is
    // stored. The rescaling still works on x alone: (0.061 - 0.15) / 0.85 is about -0.10, a
    // negative value under the positive code.
    Send(Axis(SDL_CONTROLLER_AXIS_LEFTX, 2000, id));
    const float n = 2000.0f / 32767.0f;
    EXPECT_NEAR(input.GetGamepadValue(Input::GamepadAxisPositiveBase + 0), (n - 0.15f) / 0.85f, 1e-6f);
    EXPECT_LT(input.GetGamepadValue(Input::GamepadAxisPositiveBase + 0), 0.0f);
    EXPECT_EQ(input.GetPendingCount(), 1u);

    // The same deflection without the partner's is inside the dead zone; the code was active, so both
    // axes are released.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, 0);
    SDL_GameControllerUpdate();
    Send(Axis(SDL_CONTROLLER_AXIS_LEFTX, 2000, id));
    EXPECT_EQ(input.GetGamepadValue(Input::GamepadAxisPositiveBase + 0), 0.0f);
    // No update has run in between, so the code queued by the first event is still there beside
    // the four of the release.
    EXPECT_EQ(input.GetPendingCount(), 5u);

    SDL_GameControllerClose(controller);
    SDL_JoystickDetachVirtual(device);
}

TEST_F(InputTest, GamepadValuesAreClampedInTheCallback)
{
    // The same code in two slots gives 1 + 1. Gamepad slots are added, since negative directions
    // already store negative values; subtracting the odd slot, as for keys, would give 0 here.
    ASSERT_TRUE(input.BindAction(Kind::OneAxis, {0, 0, 0, 0}, {27, 27, -1, -1}, &Record<1>));
    Send(Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767));
    input.Update();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].value.x, 1.0f);  // 2 before the clamp

    calls.clear();
    ASSERT_TRUE(
        input.BindAction(Kind::Button, {0, 0, 0, 0}, {SDL_CONTROLLER_BUTTON_A, -1, -1, -1}, &Record<2>));
    Send(PadButton(true, SDL_CONTROLLER_BUTTON_A));
    input.Update();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].action, 2);
    EXPECT_EQ(calls[0].value.state, 1);
    EXPECT_EQ(calls[0].value.device, 2);
}

TEST_F(InputTest, AnyKeyCallbackTakesTheFirstButtonLikeInput)
{
    input.SetAnyKeyCallback(&Record<99>);
    struct Case
    {
        const char* name;
        std::vector<SDL_Event> events;
        bool called;
        std::uint8_t device;
        std::uint8_t state;
    };
    // All cases run on one service, so the second releases the K that the first left held. Motion,
    // wheel and axis codes are passed over even when queued first, and the reported x stays 0 even
    // after an axis event of 30000.
    const std::vector<Case> cases = {
        {"key press", {Key(true, SDL_SCANCODE_K)}, true, 0, 1},
        {"key release", {Key(false, SDL_SCANCODE_K)}, true, 0, 2},
        {"motion only", {Motion(WindowId(), 1, 1, 1, 1)}, false, 0, 0},
        {"motion then mouse button", {Motion(WindowId(), 1, 1, 1, 1), MouseButton(true, 1)}, true, 1, 1},
        {"wheel only", {Wheel(1.0f, 0.0f)}, false, 0, 0},
        {"gamepad axis then button", {Axis(0, 30000), PadButton(true, 0)}, true, 2, 1},
    };
    for (const Case& c : cases)
    {
        calls.clear();
        for (const SDL_Event& event : c.events)
        {
            Send(event);
        }
        input.Update();
        input.Update();  // flush the motion-stopped report
        const auto anyKey = std::count_if(calls.begin(), calls.end(),
                                          [](const InputCall& call) { return call.action == 99; });
        ASSERT_EQ(anyKey, c.called ? 1 : 0) << c.name;
        if (c.called)
        {
            EXPECT_EQ(calls[0].value.device, c.device) << c.name;
            EXPECT_EQ(calls[0].value.state, c.state) << c.name;
            EXPECT_EQ(calls[0].value.x, 0.0f) << c.name;
        }
    }
}

TEST_F(InputTest, OnlySlotsOneTo127CanBeBound)
{
    for (int i = 1; i < 128; ++i)
    {
        ASSERT_TRUE(input.BindAction(Kind::Button, {SDL_SCANCODE_F1, 0, 0, 0}, NoPads, &Record<1>)) << i;
    }
    // The 128th binding is refused, so F2 stays unbound and its press runs nothing, while the one
    // press of F1 runs all 127 callbacks.
    EXPECT_FALSE(input.BindAction(Kind::Button, {SDL_SCANCODE_F2, 0, 0, 0}, NoPads, &Record<2>));
    Send(Key(true, SDL_SCANCODE_F2));
    Send(Key(true, SDL_SCANCODE_F1));
    input.Update();
    EXPECT_EQ(calls.size(), 127u);
    EXPECT_TRUE(
        std::all_of(calls.begin(), calls.end(), [](const InputCall& call) { return call.action == 1; }));
}

TEST_F(InputTest, CodesOutsideTheValueTablesAreRefusedOrIgnored)
{
    // 512 is the first code past the keyboard and mouse table, whose last entry, 511, is used at
    // the end of this test. For the gamepad, -1 means empty but -2 is refused.
    EXPECT_FALSE(input.BindAction(Kind::Button, {512, 0, 0, 0}, NoPads, &Record<1>));
    EXPECT_FALSE(input.BindAction(Kind::Button, {-3, 0, 0, 0}, NoPads, &Record<1>));
    EXPECT_FALSE(input.BindAction(Kind::Button, {0, 0, 0, 0}, {37, -1, -1, -1}, &Record<1>));
    EXPECT_FALSE(input.BindAction(Kind::Button, {0, 0, 0, 0}, {-2, -1, -1, -1}, &Record<1>));

    // Device input beyond the tables changes nothing (a mouse button number reaches up to 255).
    Send(MouseButton(true, 255));
    Send(Key(true, static_cast<SDL_Scancode>(600)));
    Send(PadButton(true, 40));
    EXPECT_EQ(input.GetPendingCount(), 0u);

    // The highest valid mouse button still counts.
    Send(MouseButton(true, 211));
    EXPECT_EQ(input.GetValue(511), 1.0f);
}

// Checks the mode the service itself reports, not SDL's own state.
TEST_F(InputTest, RelativeMouseModeIsRemembered)
{
    input.SetRelativeMouseMode(true);
    EXPECT_TRUE(input.IsRelativeMouseMode());
    input.SetRelativeMouseMode(false);
    EXPECT_FALSE(input.IsRelativeMouseMode());
}
}  // namespace
