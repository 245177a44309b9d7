#pragma once
#include "engine/world/components/PhysXCharacterControllerComponent.h"

// The player's character controller: the engine's capsule controller with the jump tuning file read at
// construction; the player's own gravity phases come with the gameplay layer.
class PhysXPlayerControllerComponent : public PhysXCharacterControllerComponent
{
public:
    explicit PhysXPlayerControllerComponent(Actor* owner);
    ~PhysXPlayerControllerComponent() override;
};
