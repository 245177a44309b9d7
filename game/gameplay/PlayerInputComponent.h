#pragma once
#include "engine/world/Component.h"

// Gameplay component; its behaviour comes with the gameplay layer.
class PlayerInputComponent : public Component
{
public:
    explicit PlayerInputComponent(Actor* owner);
    ~PlayerInputComponent() override;
};
