#pragma once
#include "engine/world/Component.h"

// The player's input state; its listeners come with the gameplay layer.
class PlayerInputComponent : public Component
{
public:
    explicit PlayerInputComponent(Actor* owner);
    ~PlayerInputComponent() override;

    // Called once by the level spawner right after the player's components are added, before the ability
    // component's Init. Subscribing the input listeners comes with the player's input state.
    void Init();
    bool IsInitialised() const { return initialised; }

private:
    bool initialised = false;
};
