#pragma once
#include "engine/world/Component.h"

// Gameplay component; its behaviour comes with the gameplay layer.
class ChestComponent : public Component
{
public:
    explicit ChestComponent(Actor* owner);
    ~ChestComponent() override;
};
