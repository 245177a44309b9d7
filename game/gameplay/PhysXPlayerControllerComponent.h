#pragma once
#include "engine/world/Component.h"

// Gameplay component; its behaviour comes with the gameplay layer.
class PhysXPlayerControllerComponent : public Component
{
public:
    explicit PhysXPlayerControllerComponent(Actor* owner);
    ~PhysXPlayerControllerComponent() override;
};
