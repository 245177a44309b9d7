#pragma once
#include "engine/world/Component.h"

// Gameplay component; its behaviour comes with the gameplay layer.
class LevelTransitionComponent : public Component
{
public:
    explicit LevelTransitionComponent(Actor* owner);
    ~LevelTransitionComponent() override;
};
