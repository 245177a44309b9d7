#pragma once
#include <cstdint>

#include "engine/world/Component.h"

// An invisible restart point. Its actor is inactive from construction (never drawn or updated); its trigger
// still reports the player's touch, which records the checkpoint. The checkpoint manager numbers the level's
// checkpoints 1, 2, 3, ... in the order the level lists them; 0 means not numbered.
class CheckpointComponent : public Component
{
public:
    explicit CheckpointComponent(Actor* owner);
    ~CheckpointComponent() override;

    void OnCollisionEnter(const CollisionInfo& info) override;

    std::uint16_t index = 0;
};
