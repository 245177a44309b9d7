#pragma once
#include "engine/world/Component.h"

// Gameplay component; its behaviour comes with the gameplay layer.
class CloudCardComponent : public Component
{
public:
    explicit CloudCardComponent(Actor* owner);
    ~CloudCardComponent() override;
};
