#pragma once
#include "engine/world/Component.h"

// Gameplay component; its behaviour comes with the gameplay layer.
class AIMovement : public Component
{
public:
    explicit AIMovement(Actor* owner);
    ~AIMovement() override;
};
