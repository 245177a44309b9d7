#pragma once
#include "engine/world/Component.h"

// Gameplay component; its behaviour comes with the gameplay layer.
class AIAction : public Component
{
public:
    explicit AIAction(Actor* owner);
    ~AIAction() override;
};
