#pragma once
#include <cstdint>

#include "engine/world/Component.h"

// A restart point. The checkpoint manager numbers the level's checkpoints 1, 2, 3, ... in the order the
// level lists them; 0 means not numbered. Its trigger behaviour comes with the gameplay layer.
class CheckpointComponent : public Component
{
public:
    explicit CheckpointComponent(Actor* owner);
    ~CheckpointComponent() override;

    std::uint16_t index = 0;
};
