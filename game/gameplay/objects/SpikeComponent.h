#pragma once
#include "engine/world/Component.h"

// A spike: it hurts the player while the player's capsule centre is within its damage radius of the centre
// of its mesh. The player state ignores hits while the player is invulnerable, so one contact costs one
// health point per damage window. It acts only while its actor is in view (its culled update is empty).
class SpikeComponent : public Component
{
public:
    explicit SpikeComponent(Actor* owner);
    ~SpikeComponent() override;

    void Update(float deltaSeconds) override;

    float damageRadius = 100.0f;
};
