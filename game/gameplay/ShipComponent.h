#pragma once
#include "engine/world/Component.h"

// Gameplay component; its behaviour comes with the gameplay layer.
class ShipComponent : public Component
{
public:
    explicit ShipComponent(Actor* owner);
    ~ShipComponent() override;
};
