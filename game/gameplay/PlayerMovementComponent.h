#pragma once
#include "engine/world/Component.h"

// Gameplay component; its behaviour comes with the gameplay layer.
class PlayerMovementComponent : public Component
{
public:
    explicit PlayerMovementComponent(Actor* owner);
    ~PlayerMovementComponent() override;
};
