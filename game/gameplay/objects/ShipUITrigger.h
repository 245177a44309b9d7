#pragma once
#include "engine/world/Component.h"

// Shows the ship's progress panel of the interface while the player stands inside its trigger.
class ShipUITrigger : public Component
{
public:
    explicit ShipUITrigger(Actor* owner);
    ~ShipUITrigger() override;

    void OnCollisionEnter(const CollisionInfo& info) override;
    void OnCollisionExit(const CollisionInfo& info) override;
};
