#pragma once
#include "engine/world/Component.h"

// Gameplay component; its behaviour comes with the gameplay layer.
class AIAnimations : public Component
{
public:
    explicit AIAnimations(Actor* owner);
    ~AIAnimations() override;
};
