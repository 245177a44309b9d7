#pragma once
#include "engine/world/Component.h"

// Gameplay component; its behaviour comes with the gameplay layer.
class PlayerStateComponent : public Component
{
public:
    explicit PlayerStateComponent(Actor* owner);
    ~PlayerStateComponent() override;
};
