#pragma once
#include "engine/world/Component.h"

// Gameplay component; its behaviour comes with the gameplay layer.
class PlayerAbilityComponent : public Component
{
public:
    explicit PlayerAbilityComponent(Actor* owner);
    ~PlayerAbilityComponent() override;
};
