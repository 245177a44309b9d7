#pragma once
#include "engine/world/Component.h"

// Gameplay component; its behaviour comes with the gameplay layer.
class CrewmateComponent : public Component
{
public:
    explicit CrewmateComponent(Actor* owner);
    ~CrewmateComponent() override;
};
