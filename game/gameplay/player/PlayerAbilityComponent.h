#pragma once
#include <memory>
#include <vector>

#include "engine/world/Component.h"
#include "game/gameplay/player/AbilityContext.h"
#include "game/gameplay/player/PlayerStateComponent.h"

class PlayerAbility;
class PlayerInputComponent;

// Owns the player's abilities and decides every frame which of them run: it stops them all while the
// camera plays a cinematic, runs the active ones, starts the ones that want to start and tolerate what
// runs, and publishes the active kinds to the player's state.
class PlayerAbilityComponent : public Component
{
public:
    using Component::Init;  // the record overload stays callable beside the one below
    explicit PlayerAbilityComponent(Actor* owner);
    ~PlayerAbilityComponent() override;

    // Called once by the level spawner after the input component's Init: keeps the player's state,
    // movement and input, and creates the charge, the glide (unlocked from the fourth level of the list on)
    // and the flame.
    void Init(PlayerStateComponent* state, PlayerMovementComponent* movement, PlayerInputComponent* input);
    // As above with the given abilities in place of the standard three (scripted abilities in tests).
    void Init(PlayerStateComponent* state, PlayerMovementComponent* movement, PlayerInputComponent* input,
              std::vector<std::unique_ptr<PlayerAbility>> abilities);

    void Update(float deltaSeconds) override;
    // Stops every running ability now, in activation order.
    void DeactivateAll();
    // The abilities in creation order: charge, glide, flame.
    std::vector<PlayerAbility*> GetAbilities() const;
    // The running abilities in activation order.
    const std::vector<PlayerAbility*>& GetActive() const { return active; }

    PlayerStateComponent* GetState() const { return state; }
    PlayerMovementComponent* GetMovement() const { return movement; }
    PlayerInputComponent* GetInput() const { return inputComponent; }

private:
    AbilityContext MakeContext() const;
    void ActivationPass(const AbilityContext& context);

    std::vector<std::unique_ptr<PlayerAbility>> abilities;
    std::vector<PlayerAbility*> active;
    std::vector<AbilityKind> activeKinds;
    PlayerStateComponent* state = nullptr;
    PlayerMovementComponent* movement = nullptr;
    PlayerInputComponent* inputComponent = nullptr;
};
