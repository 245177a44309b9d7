/*
 * Turns SDL events into action callbacks in two stages. HandleEvent writes the new value of a
 * control into one of two tables, one for keyboard and mouse and one for gamepads, and queues its
 * code; Update then looks up the actions bound to each queued code, composes their values from the
 * tables and calls each triggered action once. Composing reads the tables as they stand at the
 * update, not as they were when the code was queued, so a value must be final before Update
 * reaches its composing loop. Relative motion and wheel values last one frame, while buttons,
 * sticks and the pointer position keep theirs until changed.
 */
#include "engine/core/input/Input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace Kiv
{
namespace
{
// These numbers go out to the callbacks as the device of a value. Update also relies on Keyboard
// being 0, the device an ActionValue starts with.
constexpr std::uint8_t Keyboard = 0;
constexpr std::uint8_t Mouse = 1;
constexpr std::uint8_t Gamepad = 2;

// SameFrameReleases has sizes of its own for the codes used here; changing one side without the
// other stops the build.
static_assert(SameFrameReleases::KeyCodes == Input::ValueCount);
static_assert(SameFrameReleases::GamepadButtons == static_cast<std::size_t>(Input::GamepadButtonCount));

bool IsKeyCode(std::int32_t code)
{
    // Code 0, the empty key slot, passes too, so BindAction needs no separate test for empty key
    // slots. The gamepad's empty code is -1 and does need one.
    return code >= 0 && code < static_cast<std::int32_t>(Input::ValueCount);
}

bool IsGamepadCode(std::int32_t code)
{
    return code >= 0 && code < static_cast<std::int32_t>(Input::GamepadValueCount);
}

// Left x pairs with left y, right x with right y; the triggers have no partner (-1).
int PartnerAxis(int axis)
{
    switch (axis)
    {
        case SDL_CONTROLLER_AXIS_LEFTX:
            return SDL_CONTROLLER_AXIS_LEFTY;
        case SDL_CONTROLLER_AXIS_LEFTY:
            return SDL_CONTROLLER_AXIS_LEFTX;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            return SDL_CONTROLLER_AXIS_RIGHTY;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            return SDL_CONTROLLER_AXIS_RIGHTX;
        default:
            return -1;
    }
}
}  // namespace

Input::Input()
{
    triggeredActions.reserve(MaxActions);
}

bool Input::Initialize(SDL_Window* newWindow)
{
    // Only values and pointer state start afresh; actions already bound and their callbacks stay.
    values.fill(0.0f);
    pointerKnown = false;
    pointerCentred = false;
    warp = {};
    gamepadValues.fill(0.0f);
    activeGamepadAxes.reset();
    pendingInputs.reserve(32);
    window = newWindow;
    return true;
}

void Input::SetRelativeMouseMode(bool enabled)
{
    // The wish is kept apart from what SDL managed to do: if capturing fails here, HandleEvent
    // tries again when the pointer enters the window or the window gains focus.
    relativeMouseMode = enabled;
    // Read before the call below changes it. Only a real change from captured to free centres the
    // pointer, so asking for a free mouse twice does not make it jump.
    const bool wasCaptured = SDL_GetRelativeMouseMode() == SDL_TRUE;
    // SDL2 has one relative mode for the whole application; it can fail without a pointer (headless).
    SDL_SetRelativeMouseMode(enabled ? SDL_TRUE : SDL_FALSE);
    // Freed, SDL would put the system pointer where its own count of the motion says; both go to the centre.
    if (wasCaptured && SDL_GetRelativeMouseMode() == SDL_FALSE)
    {
        CentrePointer();
    }
}

void Input::CentrePointer()
{
    if (window == nullptr)
    {
        return;
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    // Whole-pixel halves, the same integers as the warp below: a window 1281 wide gives 640 in
    // both places.
    values[MouseX] = static_cast<float>(width / 2);
    values[MouseY] = static_cast<float>(height / 2);
    pointerKnown = true;
    // A flag rather than a queued input: called from an action's callback, an input queued here
    // would be cleared at the end of the running update, whereas the flag waits for the next one.
    pointerCentred = true;
    if (SDL_GetRelativeMouseMode() == SDL_FALSE)
    {
        // The window system reports the warp as a motion by the distance the pointer jumped; that is no
        // move of the mouse, and must not turn the camera.
        warp = {width / 2, height / 2, WarpUpdates};
        SDL_WarpMouseInWindow(window, width / 2, height / 2);
    }
}

void Input::MoveCapturedPointer(SDL_Window* bounds, float dx, float dy)
{
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(bounds, &width, &height);
    // With no position to move from, the motion counts from the centre. Setting pointerKnown is
    // left to the callers.
    if (!pointerKnown)
    {
        values[MouseX] = static_cast<float>(width / 2);
        values[MouseY] = static_cast<float>(height / 2);
    }
    // Within the window, as SDL keeps its own count.
    values[MouseX] = std::clamp(values[MouseX] + dx, 0.0f, static_cast<float>(std::max(width - 1, 0)));
    values[MouseY] = std::clamp(values[MouseY] + dy, 0.0f, static_cast<float>(std::max(height - 1, 0)));
}

void Input::CentreUnknownPointer()
{
    if (pointerKnown || window == nullptr || SDL_GetRelativeMouseMode() != SDL_TRUE)
    {
        return;
    }
    // A motion of zero leaves just the starting position, the window's centre.
    MoveCapturedPointer(window, 0.0f, 0.0f);
    pointerKnown = true;
    Queue(Mouse, MouseX);
    Queue(Mouse, MouseY);
}

bool Input::BindAction(ActionKind kind, const std::array<std::int32_t, 4>& keyCodes,
                       const std::array<std::int32_t, 4>& gamepadCodes, Callback callback)
{
    if (nextActionIndex >= MaxActions)
    {
        return false;
    }
    // Both code lists are checked in full before anything is written, so a refused binding leaves
    // no half-filled slot or stray entry in the binding maps.
    for (std::int32_t code : keyCodes)
    {
        if (!IsKeyCode(code))
        {
            return false;
        }
    }
    for (std::int32_t code : gamepadCodes)
    {
        if (code != EmptyGamepadCode && !IsGamepadCode(code))
        {
            return false;
        }
    }

    const std::uint32_t slot = nextActionIndex;
    callbacks[slot] = callback;
    Action& action = actions[slot];
    action.index = slot;
    action.kind = kind;
    action.keyCodes = keyCodes;
    action.gamepadCodes = gamepadCodes;
    action.value = {};
    for (std::int32_t code : keyCodes)
    {
        if (code != EmptyKey)
        {
            // The maps lead from a code to the slots that use it, so several actions can share one
            // key and Update need not search all the actions.
            keyBindings[code].push_back(slot);
        }
    }
    for (std::int32_t code : gamepadCodes)
    {
        if (code != EmptyGamepadCode)
        {
            gamepadBindings[code].push_back(slot);
        }
    }
    ++nextActionIndex;
    return true;
}

float Input::GetValue(std::int32_t code) const
{
    // An unknown code reads as a control at rest instead of reaching outside the table.
    return IsKeyCode(code) ? values[static_cast<std::size_t>(code)] : 0.0f;
}

float Input::GetGamepadValue(std::int32_t code) const
{
    return IsGamepadCode(code) ? gamepadValues[static_cast<std::size_t>(code)] : 0.0f;
}

bool Input::HandleEvent(const SDL_Event& event)
{
    switch (event.type)
    {
        case SDL_WINDOWEVENT:
            if ((event.window.event == SDL_WINDOWEVENT_ENTER ||
                 event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) &&
                relativeMouseMode)
            {
                SDL_SetRelativeMouseMode(SDL_TRUE);
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        {
            const std::int32_t code = event.key.keysym.scancode;
            // A held key already has the value 1; letting its repeats through would queue the key
            // again and trigger its actions anew.
            if (event.key.repeat != 0 || !IsKeyCode(code))
            {
                break;
            }
            HandleButton(Keyboard, code, values[static_cast<std::size_t>(code)], event.type == SDL_KEYDOWN);
            break;
        }
        case SDL_MOUSEMOTION:
            HandleMouseMotion(event);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        {
            // SDL counts mouse buttons from 1, so the left button becomes code 301.
            const std::int32_t code = MouseButtonBase + event.button.button;
            if (!IsKeyCode(code))
            {
                break;
            }
            HandleButton(Mouse, code, values[static_cast<std::size_t>(code)],
                         event.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        case SDL_MOUSEWHEEL:
            HandleMouseWheel(event);
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
            // The last controller gone leaves nothing held: what it held is released.
            if (gamepads.HandleEvent(event) && gamepads.GetOpenCount() == 0)
            {
                ReleaseGamepadControls();
            }
            break;
        case SDL_CONTROLLERAXISMOTION:
            HandleGamepadAxis(event);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        {
            const std::int32_t code = event.cbutton.button;
            // The button number is unsigned in SDL, so only the upper end needs a test before it
            // indexes the table.
            if (code >= GamepadButtonCount)
            {
                break;
            }
            HandleButton(Gamepad, code, gamepadValues[static_cast<std::size_t>(code)],
                         event.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        }
        default:
            break;
    }
    return true;
}

// The value is passed by reference so that one routine serves both tables. A press queues its code
// at once; a release does so only if the button was not pressed in this same frame, since writing
// 0 now would hide the press from the update, which reads the table later.
void Input::HandleButton(std::uint8_t device, std::int32_t code, float& value, bool down)
{
    if (down)
    {
        if (sameFrameReleases.OnPress(device, code))
        {
            Queue(device, code);  // the release held back in this frame comes before this press
        }
        value = 1.0f;
        Queue(device, code);
        return;
    }
    if (sameFrameReleases.OnRelease(device, code))
    {
        return;  // pressed in this frame: the update sees the press, the release comes in the next frame
    }
    value = 0.0f;
    Queue(device, code);
}

void Input::HandleMouseMotion(const SDL_Event& event)
{
    SDL_Window* eventWindow = SDL_GetWindowFromID(event.motion.windowID);
    // An event whose window is gone still moves the pointer, within the bounds of the window given
    // to Initialize.
    SDL_Window* bounds = eventWindow != nullptr ? eventWindow : window;
    bool warped = false;
    if (SDL_GetRelativeMouseMode() == SDL_TRUE && bounds != nullptr)
    {
        MoveCapturedPointer(bounds, static_cast<float>(event.motion.xrel),
                            static_cast<float>(event.motion.yrel));
    }
    else
    {
        values[MouseX] = static_cast<float>(event.motion.x);
        values[MouseY] = static_cast<float>(event.motion.y);
        // Only a motion that ends exactly on the warp's target within its time limit is taken for
        // the warp's report. It uses up the expectation, so a later motion to the same point
        // counts as a real one.
        warped = warp.updatesLeft > 0 && event.motion.x == warp.x && event.motion.y == warp.y;
        warp.updatesLeft = warped ? 0 : warp.updatesLeft;
    }
    pointerKnown = true;
    const float x = values[MouseX];
    const float y = values[MouseY];

    // Without a window the position is updated but nothing is queued, so no action hears of this
    // motion.
    if (eventWindow == nullptr)
    {
        return;
    }
    int windowX = 0;
    int windowY = 0;
    int width = 0;
    int height = 0;
    SDL_GetWindowPosition(eventWindow, &windowX, &windowY);
    SDL_GetWindowSize(eventWindow, &width, &height);
    values[MouseWindowX] = std::clamp(x - static_cast<float>(windowX), 0.0f, static_cast<float>(width));
    values[MouseWindowY] = std::clamp(y - static_cast<float>(windowY), 0.0f, static_cast<float>(height));

    // A warp's report still delivers the new position below, but with a distance of zero.
    const float dx = warped ? 0.0f : static_cast<float>(event.motion.xrel);
    const float dy = warped ? 0.0f : static_cast<float>(event.motion.yrel);
    // Each direction has its own code and holds a positive amount: a motion of -5, 3 adds 5 to
    // code 313 and 3 to code 312. Zero counts as positive. The amounts are added because several
    // motion events can arrive in one frame.
    const std::int32_t xCode = dx >= 0.0f ? MotionPositiveX : MotionNegativeX;
    const std::int32_t yCode = dy >= 0.0f ? MotionPositiveY : MotionNegativeY;
    values[static_cast<std::size_t>(xCode)] += std::fabs(dx);
    values[static_cast<std::size_t>(yCode)] += std::fabs(dy);

    Queue(Mouse, MouseX);
    Queue(Mouse, MouseY);
    Queue(Mouse, MouseWindowX);
    Queue(Mouse, MouseWindowY);
    Queue(Mouse, xCode);
    Queue(Mouse, yCode);
    mouseMoved = true;
    // Arms Update to report one return to zero in the first frame without motion.
    motionReleased = false;
}

void Input::HandleMouseWheel(const SDL_Event& event)
{
    const auto apply = [this](float amount, std::int32_t positive, std::int32_t negative)
    {
        if (amount == 0.0f)
        {
            return;
        }
        const std::int32_t code = amount > 0.0f ? positive : negative;
        const std::int32_t opposite = amount > 0.0f ? negative : positive;
        values[static_cast<std::size_t>(code)] = std::fabs(amount);
        // Clearing the opposite direction keeps a wheel turned back within one frame from leaving
        // amounts in both directions, which composing would set against each other.
        values[static_cast<std::size_t>(opposite)] = 0.0f;
        Queue(Mouse, code);
    };
    apply(event.wheel.preciseX, WheelPositiveX, WheelNegativeX);
    apply(event.wheel.preciseY, WheelPositiveY, WheelNegativeY);
}

void Input::ReleaseGamepadControls()
{
    for (std::size_t code = 0; code < GamepadValueCount; ++code)
    {
        // Controls at rest are skipped, so that only real changes are queued.
        if (gamepadValues[code] == 0.0f)
        {
            continue;
        }
        // A button goes as its own release would: pressed in this frame, the update still sees the press;
        // its release already on its way, it is not released twice.
        if (code < static_cast<std::size_t>(GamepadButtonCount))
        {
            HandleButton(Gamepad, static_cast<std::int32_t>(code), gamepadValues[code], false);
            continue;
        }
        gamepadValues[code] = 0.0f;
        Queue(Gamepad, static_cast<std::int32_t>(code));
    }
    activeGamepadAxes.reset();
}

void Input::HandleGamepadAxis(const SDL_Event& event)
{
    const int axis = event.caxis.axis;
    if (axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX)
    {
        return;
    }
    const std::int32_t raw = event.caxis.value;
    // Stick axes 0 to 3 reach codes 27 to 30 when positive and 33 to 36 when negative. A negative
    // value on trigger axis 4 would give 37, just past the table, which the test below rejects.
    const std::int32_t slot = raw < 0 ? axis + 6 : axis;
    const std::int32_t code = GamepadAxisPositiveBase + slot;
    if (!IsGamepadCode(code))
    {
        return;  // a negative value from a trigger axis
    }

    const int partner = PartnerAxis(axis);
    std::int64_t partnerRaw = 0;
    if (partner >= 0)
    {
        // The partner is read raw from SDL, since the stored values are already rescaled and
        // cannot be compared with the raw dead zone. Without a controller the partner counts as 0
        // and the axis is judged alone.
        SDL_GameController* controller = SDL_GameControllerFromInstanceID(event.caxis.which);
        if (controller != nullptr)
        {
            partnerRaw = SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(partner));
        }
    }

    // The dead zone is a circle around the stick's rest position: 3000 on one axis and 4000 on the
    // other make a length of 5000, past 4915, though neither gets there alone. The 64-bit sum is
    // needed because two axes at -32768 give 2147483648, one more than a signed 32-bit integer
    // holds.
    const std::int64_t deadZone = stickDeadZoneRaw;
    if (deadZone * deadZone < std::int64_t(raw) * raw + partnerRaw * partnerRaw)
    {
        // SDL's range reaches one step further down than up, so each side has its own divisor and
        // both ends give exactly 1 or -1.
        const float n = raw < 0 ? static_cast<float>(raw) / 32768.0f : static_cast<float>(raw) / 32767.0f;
        const float sign = n < 0.0f ? -1.0f : 1.0f;
        // Rescaled so that the value grows from 0 at the dead zone's edge instead of jumping to
        // 0.15: about half deflection gives (0.5 - 0.15) / 0.85, or 0.41, and full deflection
        // gives 1. The sign stays in the stored value, also under the codes for negative
        // deflection.
        gamepadValues[static_cast<std::size_t>(code)] =
            (std::fabs(n) - stickDeadZone) * deadZoneRescale * sign;
        Queue(Gamepad, code);
        activeGamepadAxes.set(static_cast<std::size_t>(code));
        return;
    }
    // A code not marked active has nothing to bring back to rest, so jitter inside the dead zone
    // queues nothing.
    if (!activeGamepadAxes.test(static_cast<std::size_t>(code)))
    {
        return;
    }
    gamepadValues[static_cast<std::size_t>(GamepadAxisPositiveBase + axis)] = 0.0f;
    Queue(Gamepad, GamepadAxisPositiveBase + axis);
    // The combined length is inside the dead zone, so the partner axis is at rest as well: for the
    // left stick's x axis, codes 27, 33, 28 and 34 all go to 0. Triggers must not get here, as
    // their negative codes would lie outside the table.
    if (partner >= 0)
    {
        gamepadValues[static_cast<std::size_t>(GamepadAxisNegativeBase + axis)] = 0.0f;
        Queue(Gamepad, GamepadAxisNegativeBase + axis);
        gamepadValues[static_cast<std::size_t>(GamepadAxisPositiveBase + partner)] = 0.0f;
        gamepadValues[static_cast<std::size_t>(GamepadAxisNegativeBase + partner)] = 0.0f;
        Queue(Gamepad, GamepadAxisPositiveBase + partner);
        Queue(Gamepad, GamepadAxisNegativeBase + partner);
    }
    activeGamepadAxes.reset(static_cast<std::size_t>(code));
}

// For a button, the code that changed decides the state: 1 for down, 2 for up. For an axis, the
// code only starts the work, and all the action's key slots are read again, so keys held from
// earlier frames still count. Amounts are added to what earlier inputs of this frame left in the
// action, which Update resets after its callback.
void Input::ComposeFromKey(Action& action, std::int32_t code)
{
    ActionValue& value = action.value;
    if (action.kind == ActionKind::Button)
    {
        value.state = values[static_cast<std::size_t>(code)] > 0.0f ? 1 : 2;
    }
    else
    {
        for (std::size_t slot = 0; slot < action.keyCodes.size(); ++slot)
        {
            const std::int32_t key = action.keyCodes[slot];
            if (key == EmptyKey)
            {
                continue;
            }
            const float v = values[static_cast<std::size_t>(key)];
            switch (key)
            {
                case MouseX:
                case MouseWindowX:
                    // Positions are assigned rather than added, so composing the action again in
                    // the same frame does not change them.
                    value.x = v;
                    break;
                case MouseY:
                case MouseWindowY:
                    value.y = v;
                    break;
                case WheelPositiveX:
                    value.x += v;
                    break;
                case WheelPositiveY:
                    value.y += v;
                    break;
                case WheelNegativeX:
                    value.x -= v;
                    break;
                case WheelNegativeY:
                    value.y -= v;
                    break;
                default:
                {
                    // Odd slots count as negative, and in a two-axis action slots 0 and 1 feed x
                    // while 2 and 3 feed y. Relative motion takes this path too: with slots 311,
                    // 313, 312, 314, a motion of -5, 3 contributes -5 to x and 3 to y.
                    const float s = (slot % 2 == 1) ? -v : v;
                    if (action.kind == ActionKind::TwoAxis && slot >= 2)
                    {
                        value.y += s;
                    }
                    else
                    {
                        value.x += s;
                    }
                    break;
                }
            }
        }
    }
    // One action can be pushed several times in a frame; Update removes the duplicates.
    triggeredActions.push_back(action.index);
}

void Input::ComposeFromGamepad(Action& action, std::int32_t code)
{
    ActionValue& value = action.value;
    // Marks the action for the rest of the frame, so Update limits its x and y to the range -1 to
    // 1, including what keys added to it.
    value.device = Gamepad;
    if (action.kind == ActionKind::Button)
    {
        value.state = gamepadValues[static_cast<std::size_t>(code)] > 0.0f ? 1 : 2;
    }
    else
    {
        for (std::size_t slot = 0; slot < action.gamepadCodes.size(); ++slot)
        {
            const std::int32_t pad = action.gamepadCodes[slot];
            if (pad == EmptyGamepadCode)
            {
                continue;
            }
            const float v = gamepadValues[static_cast<std::size_t>(pad)];
            if (action.kind == ActionKind::TwoAxis && slot >= 2)
            {
                // Unlike keys, no slot is negated here: a stick's negative deflection is already
                // stored as a negative value.
                value.y += v;
            }
            else
            {
                value.x += v;
            }
        }
    }
    triggeredActions.push_back(action.index);
}

void Input::Update()
{
    // These zeros must be written before the composing below, which reports a queued release as
    // state 2 only if the button's value is already 0.
    sameFrameReleases.Settle(
        [this](const SameFrameReleases::Release& release)
        {
            float& value = release.device == Gamepad ? gamepadValues[static_cast<std::size_t>(release.code)]
                                                     : values[static_cast<std::size_t>(release.code)];
            value = 0.0f;
        });
    // This and the two steps after it may queue inputs of their own, so they come before the loop
    // that works through the queue.
    CentreUnknownPointer();
    if (pointerCentred)
    {
        pointerCentred = false;
        Queue(Mouse, MouseX);
        Queue(Mouse, MouseY);
    }
    // In the first frame without motion the four motion codes are queued once with the value 0, so
    // actions bound to them learn that the movement has stopped. After that they stay quiet until
    // the mouse moves again.
    if (!mouseMoved && !motionReleased)
    {
        for (std::int32_t code = MotionPositiveX; code <= MotionNegativeY; ++code)
        {
            values[static_cast<std::size_t>(code)] = 0.0f;
        }
        Queue(Mouse, MotionPositiveX);
        Queue(Mouse, MotionPositiveY);
        Queue(Mouse, MotionNegativeX);
        Queue(Mouse, MotionNegativeY);
        motionReleased = true;
    }

    for (const PendingInput& input : pendingInputs)
    {
        const auto code = static_cast<std::int32_t>(input.code);
        auto& bindings = input.device == Gamepad ? gamepadBindings : keyBindings;
        // Looked up with find, since indexing the map would add an empty entry for each unbound
        // code.
        const auto found = bindings.find(code);
        if (found == bindings.end())
        {
            continue;
        }
        for (std::uint32_t index : found->second)
        {
            if (input.device == Gamepad)
            {
                ComposeFromGamepad(actions[index], code);
            }
            else
            {
                ComposeFromKey(actions[index], code);
            }
        }
    }
    mouseMoved = false;

    // Sorting lets unique drop the repeats, and it also makes the callbacks run in the order in
    // which the actions were bound, whatever the order of the events.
    std::sort(triggeredActions.begin(), triggeredActions.end());
    triggeredActions.erase(std::unique(triggeredActions.begin(), triggeredActions.end()),
                           triggeredActions.end());
    for (std::uint32_t index : triggeredActions)
    {
        Action& action = actions[index];
        InputValue value;
        value.device = action.value.device;
        value.word = -1;
        value.x = action.value.x;
        value.y = action.value.y;
        // The device is Keyboard for mouse actions too, because ComposeFromKey never sets it.
        // Pointer positions in pixels therefore pass through unlimited, and only actions reached
        // by a gamepad input are clamped.
        if (value.device != Keyboard)
        {
            value.x = std::clamp(value.x, -1.0f, 1.0f);
            value.y = std::clamp(value.y, -1.0f, 1.0f);
        }
        value.state = action.value.state;
        if (callbacks[index] != nullptr)
        {
            callbacks[index](value);
        }
        // Reset even when there is no callback, or this frame's sums would carry over into the
        // next composition.
        action.value = {};
    }

    if (anyKeyCallback != nullptr)
    {
        for (const PendingInput& input : pendingInputs)
        {
            // Keys, mouse buttons and gamepad buttons count as a key here; pointer positions,
            // motion, wheel and stick or trigger codes do not.
            const bool qualifies =
                input.device == Keyboard || (input.device == Mouse && input.code < std::uint64_t(MouseX)) ||
                (input.device == Gamepad && input.code < std::uint64_t(GamepadButtonCount));
            if (!qualifies)
            {
                continue;
            }
            const float current = input.device == Gamepad ? gamepadValues[input.code] : values[input.code];
            InputValue value;
            value.device = input.device;
            value.word = -1;
            value.state = current > 0.0f ? 1 : 2;
            anyKeyCallback(value);
            // Only the first qualifying input of the frame is reported, whether it is a press or a
            // release.
            break;
        }
    }

    // Motion and wheel amounts (codes 311 to 318) belong to one frame only. They are cleared after
    // the callbacks, so GetValue still returns them while those run.
    for (std::int32_t code = MotionPositiveX; code <= WheelNegativeY; ++code)
    {
        values[static_cast<std::size_t>(code)] = 0.0f;
    }
    pendingInputs.clear();
    triggeredActions.clear();
    // Set to 2 by a warp, this drops to 1 and then 0, so a report arriving after the second update
    // counts as real motion.
    warp.updatesLeft = warp.updatesLeft > 0 ? warp.updatesLeft - 1 : 0;
    // The releases held back in this frame lead the next frame's inputs.
    sameFrameReleases.HandOn([this](const SameFrameReleases::Release& release)
                             { Queue(release.device, release.code); });
}
}  // namespace Kiv
