/*
 * A constant table pairs an action kind and up to four input codes with a callback, and
 * InitializeInputBindings hands each row to the input service. The callbacks are instances of
 * DispatchInputAction, one per event type, so adding an input takes a row and no new function. The
 * service is looked up once, so it has to be registered before the call; nothing here binds the
 * table later.
 */
#include "game/InputBindings.h"

#include <SDL_scancode.h>

#include <array>

#include "engine/core/Logging.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/events/EngineInputEvents.h"
#include "engine/core/events/GameInputEvents.h"
#include "engine/core/input/Input.h"

namespace
{
using Kind = Kiv::Input::ActionKind;
using Codes = std::array<std::int32_t, 4>;

// Passed with every row, so the whole table is keyboard and mouse only.
constexpr Codes NoGamepad{Kiv::Input::EmptyGamepadCode, Kiv::Input::EmptyGamepadCode,
                          Kiv::Input::EmptyGamepadCode, Kiv::Input::EmptyGamepadCode};
constexpr std::int32_t LeftMouse = Kiv::Input::MouseButtonBase + 1;
// Pointer motion: x = +x minus -x, y = +y minus -y.
constexpr Codes PointerMotion{Kiv::Input::MotionPositiveX, Kiv::Input::MotionNegativeX,
                              Kiv::Input::MotionPositiveY, Kiv::Input::MotionNegativeY};

struct Binding
{
    Kind kind;
    // The axis kinds read the codes in pairs, positive side first: slots 0 and 1 are x, slots 2
    // and 3 are y. A button uses slot 0, and unused slots hold 0.
    Codes keys;
    Kiv::Input::Callback callback;
};

// Inputs may repeat: Escape raises ActionDismiss and then WindowEscapeMouseCapture, so moving rows
// changes which listeners hear first. The size must match the rows, as a larger one would add
// zeroed rows that the loop still binds.
const std::array<Binding, 14> Bindings = {{
    {Kind::OneAxis,
     {SDL_SCANCODE_F6, SDL_SCANCODE_F5, 0, 0},
     &DispatchInputAction<EngineInputEvent::DebugToggleRenderMode>},
    {Kind::Button, {SDL_SCANCODE_SPACE, 0, 0, 0}, &DispatchInputAction<GameInputEvent::ActionJump>},
    // x = A minus D, y = W minus S.
    {Kind::TwoAxis,
     {SDL_SCANCODE_A, SDL_SCANCODE_D, SDL_SCANCODE_W, SDL_SCANCODE_S},
     &DispatchInputAction<GameInputEvent::ActionMove>},
    {Kind::Button, {SDL_SCANCODE_LCTRL, 0, 0, 0}, &DispatchInputAction<GameInputEvent::ActionCancelGlide>},
    {Kind::TwoAxis, PointerMotion, &DispatchInputAction<EngineInputEvent::OrbitCamera>},
    {Kind::TwoAxis,
     {Kiv::Input::MouseX, 0, Kiv::Input::MouseY, 0},
     &DispatchInputAction<EngineInputEvent::MousePosition>},
    {Kind::Button, {LeftMouse, 0, 0, 0}, &DispatchInputAction<EngineInputEvent::MouseLeftClick>},
    {Kind::Button, {SDL_SCANCODE_ESCAPE, 0, 0, 0}, &DispatchInputAction<GameInputEvent::ActionDismiss>},
    {Kind::Button,
     {SDL_SCANCODE_F11, 0, 0, 0},
     &DispatchInputAction<EngineInputEvent::WindowFullscreenToggle>},
    {Kind::Button,
     {SDL_SCANCODE_ESCAPE, 0, 0, 0},
     &DispatchInputAction<EngineInputEvent::WindowEscapeMouseCapture>},
    {Kind::Button, {LeftMouse, 0, 0, 0}, &DispatchInputAction<EngineInputEvent::WindowClickMouseCapture>},
    {Kind::Button, {SDL_SCANCODE_LSHIFT, 0, 0, 0}, &DispatchInputAction<GameInputEvent::ActionCharge>},
    {Kind::Button, {LeftMouse, 0, 0, 0}, &DispatchInputAction<GameInputEvent::ActionFlame>},
    {Kind::TwoAxis, PointerMotion, &DispatchInputAction<GameInputEvent::MouseX>},
}};
}  // namespace

void InitializeInputBindings()
{
    Kiv::Input* input = Kiv::ServiceRegistry::Get<Kiv::Input>();
    if (input == nullptr)
    {
        KIV_LOG_ERROR("No input service: the game's input bindings are not made");
        return;
    }
    input->SetAnyKeyCallback(&DispatchInputAction<EngineInputEvent::AnyKeyInput>);
    for (const Binding& binding : Bindings)
    {
        // A refused row is only logged, and the rows after it are still bound.
        if (!input->BindAction(binding.kind, binding.keys, NoGamepad, binding.callback))
        {
            KIV_LOG_ERROR("The input service refused one of the game's input bindings");
        }
    }
}
