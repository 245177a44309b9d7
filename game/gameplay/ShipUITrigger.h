#pragma once
#include "engine/world/Component.h"

// Gameplay component; its behaviour comes with the gameplay layer.
class ShipUITrigger : public Component
{
public:
    explicit ShipUITrigger(Actor* owner);
    ~ShipUITrigger() override;
};
