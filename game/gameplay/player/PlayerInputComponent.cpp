/*
 * Records button and axis events in one state struct that the player's other components poll. Init
 * connects a handler for each event type, and the handlers just write flags and values, except
 * that a no-clip press also goes straight to the capsule controller. Update drops the one-frame
 * presses, so it has to run after the components that read them.
 */
#include "game/gameplay/player/PlayerInputComponent.h"

#include "engine/world/Actor.h"
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"

namespace
{
constexpr std::uint8_t Pressed = 1;
constexpr std::uint8_t Released = 2;

// A button's held flag: set by a press, cleared by a release, other states leave it.
void Hold(bool& held, std::uint8_t inputState)
{
    if (inputState == Pressed)
    {
        held = true;
    }
    else if (inputState == Released)
    {
        held = false;
    }
}
}  // namespace

PlayerInputComponent::PlayerInputComponent(Actor* owner) : Component(owner) {}

PlayerInputComponent::~PlayerInputComponent()
{
    // Ended first, so no event can reach a handler once the state it writes to is gone.
    EndSubscriptions();
}

void PlayerInputComponent::Init()
{
    Subscribe(this, &PlayerInputComponent::OnActionJump);
    Subscribe(this, &PlayerInputComponent::OnActionCharge);
    Subscribe(this, &PlayerInputComponent::OnActionMove);
    Subscribe(this, &PlayerInputComponent::OnMouseX);
    Subscribe(this, &PlayerInputComponent::OnActionCancelGlide);
    Subscribe(this, &PlayerInputComponent::OnNoClipToggle);
    Subscribe(this, &PlayerInputComponent::OnUnlockGlide);
    Subscribe(this, &PlayerInputComponent::OnActionFlame);
    Subscribe(this, &PlayerInputComponent::OnNoClipDescend);
    initialised = true;
}

void PlayerInputComponent::Update(float)
{
    ForgetPresses();
}

void PlayerInputComponent::ForgetPresses()
{
    // Held flags, jumpReleased and the axes are left alone, since they describe a lasting
    // condition.
    state.jumpPressed = false;
    state.flamePressed = false;
}

void PlayerInputComponent::OnActionJump(const GameInputEvent::ActionJump& event)
{
    if (event.value.state == Pressed)
    {
        state.jumpPressed = true;
        state.jumpHeld = true;
        state.jumpReleased = false;
    }
    else if (event.value.state == Released)
    {
        // A release also withdraws a press that no update has read yet.
        state.jumpPressed = false;
        state.jumpHeld = false;
        state.jumpReleased = true;
    }
}

void PlayerInputComponent::OnActionCharge(const GameInputEvent::ActionCharge& event)
{
    Hold(state.chargeHeld, event.value.state);
}

void PlayerInputComponent::OnActionMove(const GameInputEvent::ActionMove& event)
{
    // The last values stay in force until the next event, so the player stops when an event
    // reports zero.
    state.moveX = event.value.x;
    state.moveY = event.value.y;
}

void PlayerInputComponent::OnMouseX(const GameInputEvent::MouseX& event)
{
    state.mouseX = event.value.x;
}

void PlayerInputComponent::OnActionCancelGlide(const GameInputEvent::ActionCancelGlide& event)
{
    Hold(state.cancelGlideHeld, event.value.state);
}

void PlayerInputComponent::OnNoClipToggle(const GameInputEvent::NoClipToggle& event)
{
    // Reacting to the release as well would flip the mode straight back.
    if (event.value.state != Pressed)
    {
        return;
    }
    state.noClip = !state.noClip;
    if (auto* controller = owner->GetComponent<PhysXPlayerControllerComponent>())
    {
        controller->SetNoClip(state.noClip);
    }
}

void PlayerInputComponent::OnUnlockGlide(const GameInputEvent::UnlockGlide& event)
{
    if (event.value.state == Pressed)
    {
        state.unlockGlide = true;
    }
}

void PlayerInputComponent::OnActionFlame(const GameInputEvent::ActionFlame& event)
{
    if (event.value.state == Pressed)
    {
        state.flamePressed = true;
    }
}

void PlayerInputComponent::OnNoClipDescend(const GameInputEvent::NoClipDescend& event)
{
    Hold(state.noClipDescendHeld, event.value.state);
}
