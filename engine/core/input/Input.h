#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/input/GamepadConnections.h"
#include "engine/core/input/InputValue.h"
#include "engine/core/input/SameFrameReleases.h"

struct SDL_Window;
union SDL_Event;

namespace Kiv
{
// Keeps the current value of every key, mouse button, mouse axis and gamepad control, and once a frame
// turns the inputs that changed into calls of the callbacks bound to actions. Main thread only.
//
// Keyboard-or-mouse codes: 1-299 SDL scancodes, 300 + b mouse button b, 307/308 mouse position, 309/310
// mouse position in the window, 311-314 relative motion (+x, +y, -x, -y), 315-318 wheel (+x, +y, -x, -y).
// Gamepad codes: 0-25 buttons, 27 + a positive deflection of axis a, 33 + a negative deflection of a stick
// axis.
class Input
{
public:
    using Callback = void (*)(InputValue);

    enum class ActionKind : std::uint8_t
    {
        Button = 0,
        OneAxis = 1,
        TwoAxis = 2,
    };

    static constexpr std::size_t MaxActions = 128;  // slot 0 is never used
    static constexpr std::size_t ValueCount = 512;
    static constexpr std::size_t GamepadValueCount = 37;
    static constexpr std::int32_t EmptyKey = 0;
    static constexpr std::int32_t EmptyGamepadCode = -1;

    static constexpr std::int32_t MouseButtonBase = 300;
    static constexpr std::int32_t MouseX = 307;
    static constexpr std::int32_t MouseY = 308;
    static constexpr std::int32_t MouseWindowX = 309;
    static constexpr std::int32_t MouseWindowY = 310;
    static constexpr std::int32_t MotionPositiveX = 311;
    static constexpr std::int32_t MotionPositiveY = 312;
    static constexpr std::int32_t MotionNegativeX = 313;
    static constexpr std::int32_t MotionNegativeY = 314;
    static constexpr std::int32_t WheelPositiveX = 315;
    static constexpr std::int32_t WheelPositiveY = 316;
    static constexpr std::int32_t WheelNegativeX = 317;
    static constexpr std::int32_t WheelNegativeY = 318;
    static constexpr std::int32_t GamepadButtonCount = 26;
    static constexpr std::int32_t GamepadAxisPositiveBase = 27;
    static constexpr std::int32_t GamepadAxisNegativeBase = 33;

    struct ActionValue
    {
        std::uint8_t device = 0;
        float x = 0.0f;
        float y = 0.0f;
        std::uint8_t state = 0;
    };

    struct Action
    {
        std::uint32_t index = 0;
        ActionKind kind = ActionKind::Button;
        std::array<std::int32_t, 4> keyCodes{EmptyKey, EmptyKey, EmptyKey, EmptyKey};
        std::array<std::int32_t, 4> gamepadCodes{EmptyGamepadCode, EmptyGamepadCode, EmptyGamepadCode,
                                                 EmptyGamepadCode};
        ActionValue value;
    };

    struct PendingInput
    {
        std::uint8_t device = 0;  // 0 keyboard, 1 mouse, 2 gamepad
        std::uint64_t code = 0;
    };

    Input();

    // Clears the values, reserves the pending inputs and keeps the window; always true.
    bool Initialize(SDL_Window* window);
    // Captures the mouse (SDL's relative mode) or frees it. Freed, the pointer starts at the window's centre
    // (CentrePointer): where the captured motion of play left it, at an edge as often as not, means nothing
    // to the person who now sees the menus' cursor.
    void SetRelativeMouseMode(bool enabled);
    // Puts the pointer (values 307 and 308) at the window's centre, and the system pointer there too while
    // the mouse is free; the next update reports the position, so that a cursor drawn at the pointer follows.
    void CentrePointer();
    bool IsRelativeMouseMode() const { return relativeMouseMode; }
    // Whether the pointer's position (values 307 and 308) is known: after the first motion, or once the
    // mouse is captured, which puts it at the window's centre.
    bool IsPointerKnown() const { return pointerKnown; }

    // Binds the next free slot (1 to 127). Key slots hold 0 when empty, gamepad slots -1. Refused (false,
    // nothing stored) when every slot is taken or a code lies outside its value table.
    bool BindAction(ActionKind kind, const std::array<std::int32_t, 4>& keyCodes,
                    const std::array<std::int32_t, 4>& gamepadCodes, Callback callback);
    void SetAnyKeyCallback(Callback callback) { anyKeyCallback = callback; }

    // Updates the value tables and queues the inputs that changed; always true. A button released in the
    // frame it was pressed in keeps its value 1 until the update has seen the press; its release leads the
    // next frame's inputs.
    bool HandleEvent(const SDL_Event& event);
    // Composes the bound actions from this frame's inputs and calls their callbacks, each at most once.
    void Update();

    float GetValue(std::int32_t code) const;
    float GetGamepadValue(std::int32_t code) const;
    std::size_t GetPendingCount() const { return pendingInputs.size(); }
    std::size_t GetOpenGamepadCount() const { return gamepads.GetOpenCount(); }

private:
    void Queue(std::uint8_t device, std::int32_t code)
    {
        pendingInputs.push_back({device, std::uint64_t(code)});
    }
    // A key, mouse button or gamepad button going down or up: its value and the queued input.
    void HandleButton(std::uint8_t device, std::int32_t code, float& value, bool down);
    void HandleMouseMotion(const SDL_Event& event);
    // While the mouse is captured, the pointer moves by the motion from where it was, within the window;
    // SDL's own report of the position starts at the window's centre plus twice the first motion.
    void MoveCapturedPointer(SDL_Window* bounds, float dx, float dy);
    // Captured before any motion: the pointer starts at the window's centre, where capturing puts the
    // system pointer; the next update reports it.
    void CentreUnknownPointer();
    void HandleMouseWheel(const SDL_Event& event);
    void HandleGamepadAxis(const SDL_Event& event);
    void ComposeFromKey(Action& action, std::int32_t code);
    void ComposeFromGamepad(Action& action, std::int32_t code);
    // Every gamepad control that is held or deflected goes back to rest, as a change.
    void ReleaseGamepadControls();

    SDL_Window* window = nullptr;
    float stickDeadZone = 0.15f;
    std::int16_t stickDeadZoneRaw = 4915;
    float deadZoneRescale = 1.0f / 0.85f;
    bool mouseMoved = false;
    bool motionReleased = false;
    bool relativeMouseMode = false;
    bool pointerKnown = false;
    bool pointerCentred = false;  // the next update reports the position CentrePointer gave
    // A warp of the free pointer: the window system's report of it, expected within the next updates, moves
    // the pointer but is no motion.
    struct Warp
    {
        int x = 0;
        int y = 0;
        int updatesLeft = 0;
    };
    static constexpr int WarpUpdates = 2;
    Warp warp;
    std::uint32_t nextActionIndex = 1;
    Callback anyKeyCallback = nullptr;
    std::array<Callback, MaxActions> callbacks{};
    std::array<Action, MaxActions> actions{};
    std::vector<std::uint32_t> triggeredActions;
    std::unordered_map<std::int32_t, std::vector<std::uint32_t>> keyBindings;
    std::unordered_map<std::int32_t, std::vector<std::uint32_t>> gamepadBindings;
    std::vector<PendingInput> pendingInputs;
    std::array<float, ValueCount> values{};
    std::array<float, GamepadValueCount> gamepadValues{};
    std::bitset<GamepadValueCount> activeGamepadAxes;
    GamepadConnections gamepads;
    SameFrameReleases sameFrameReleases;
};
}  // namespace Kiv
