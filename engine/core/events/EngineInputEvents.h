/*
 * Gives each input action its own type, because the event system keeps one listener list per type
 * and a listener chooses an action by the type it subscribes to. The structs have the same layout
 * but are not interchangeable. Turning one into an alias of another would merge their listener
 * lists, and each action would then reach the other's listeners.
 */
#pragma once
#include "engine/core/input/InputValue.h"

// Input actions of the engine. Each carries the value of the action that raised it; several have
// listeners but no binding that raises them.
namespace EngineInputEvent
{
struct AnyKeyInput
{
    Kiv::InputValue value;
};
// The four speed actions are separate types, so a listener that handles them all needs four
// subscriptions.
struct DebugChangeFreeCamSpeed1
{
    Kiv::InputValue value;
};
struct DebugChangeFreeCamSpeed2
{
    Kiv::InputValue value;
};
struct DebugChangeFreeCamSpeed3
{
    Kiv::InputValue value;
};
struct DebugChangeFreeCamSpeed4
{
    Kiv::InputValue value;
};
struct DebugLockFreeCam
{
    Kiv::InputValue value;
};
struct DebugToggleFreeCam
{
    Kiv::InputValue value;
};
struct DebugToggleInterfaceVisibility
{
    Kiv::InputValue value;
};
struct DebugToggleMouseVisibility
{
    Kiv::InputValue value;
};
struct DebugToggleRenderMode
{
    Kiv::InputValue value;
};
struct FreeCameraDown
{
    Kiv::InputValue value;
};
struct FreeCameraRightMouseClick
{
    Kiv::InputValue value;
};
struct FreeCameraUp
{
    Kiv::InputValue value;
};
struct MouseLeftClick
{
    Kiv::InputValue value;
};
struct MousePosition
{
    Kiv::InputValue value;
};
struct MoveCamera
{
    Kiv::InputValue value;
};
struct NoClipToggle
{
    Kiv::InputValue value;
};
struct OrbitCamera
{
    Kiv::InputValue value;
};
struct WindowClickMouseCapture
{
    Kiv::InputValue value;
};
struct WindowEscapeMouseCapture
{
    Kiv::InputValue value;
};
struct WindowFullscreenToggle
{
    Kiv::InputValue value;
};
}  // namespace EngineInputEvent
