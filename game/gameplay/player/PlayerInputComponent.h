#pragma once
#include "engine/core/event/SafeListener.h"
#include "engine/core/events/GameInputEvents.h"
#include "engine/world/Component.h"
#include "game/gameplay/player/PlayerInputState.h"

// Turns the game's input events into the player's input state. The movement and the abilities read the
// state; this component's update, the last of the player's, clears the one-frame flags.
class PlayerInputComponent : public Component, private Kiv::SafeListener
{
public:
    using Component::Init;  // the record overload stays callable beside the one below
    explicit PlayerInputComponent(Actor* owner);
    ~PlayerInputComponent() override;

    // Called once by the level spawner right after the player's components are added, before the ability
    // component's Init: subscribes the listeners (they end with the component).
    void Init();
    bool IsInitialised() const { return initialised; }

    void Update(float deltaSeconds) override;

    // The one-frame presses not yet taken by an update are dropped (those made while play stood still).
    void ForgetPresses();

    const PlayerInputState& GetState() const { return state; }
    PlayerInputState& GetState() { return state; }

private:
    void OnActionJump(const GameInputEvent::ActionJump& event);
    void OnActionCharge(const GameInputEvent::ActionCharge& event);
    void OnActionMove(const GameInputEvent::ActionMove& event);
    void OnMouseX(const GameInputEvent::MouseX& event);
    void OnActionCancelGlide(const GameInputEvent::ActionCancelGlide& event);
    void OnNoClipToggle(const GameInputEvent::NoClipToggle& event);
    void OnUnlockGlide(const GameInputEvent::UnlockGlide& event);
    void OnActionFlame(const GameInputEvent::ActionFlame& event);
    void OnNoClipDescend(const GameInputEvent::NoClipDescend& event);

    PlayerInputState state;
    bool initialised = false;
};
