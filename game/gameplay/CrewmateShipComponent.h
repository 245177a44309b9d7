#pragma once
#include "engine/world/Component.h"

// Gameplay component; its behaviour comes with the gameplay layer.
class CrewmateShipComponent : public Component
{
public:
    explicit CrewmateShipComponent(Actor* owner);
    ~CrewmateShipComponent() override;
};
