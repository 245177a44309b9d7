#pragma once
#include "engine/world/Component.h"

// Gameplay component; its behaviour comes with the gameplay layer.
class CraterComponent : public Component
{
public:
    explicit CraterComponent(Actor* owner);
    ~CraterComponent() override;
};
