#pragma once
#include "engine/core/input/InputValue.h"

// Input actions of the game. Each carries the value of the action that raised it.
namespace GameInputEvent
{
struct ActionCancelGlide
{
    Kiv::InputValue value;
};
struct ActionCharge
{
    Kiv::InputValue value;
};
struct ActionDismiss
{
    Kiv::InputValue value;
};
struct ActionFlame
{
    Kiv::InputValue value;
};
struct ActionJump
{
    Kiv::InputValue value;
};
struct ActionMove
{
    Kiv::InputValue value;
};
struct DebugToggleFreeCam
{
    Kiv::InputValue value;
};
struct MouseX
{
    Kiv::InputValue value;
};
struct NoClipDescend
{
    Kiv::InputValue value;
};
struct NoClipToggle
{
    Kiv::InputValue value;
};
struct TestAnimationSystem
{
    Kiv::InputValue value;
};
struct UnlockGlide
{
    Kiv::InputValue value;
};
}  // namespace GameInputEvent
