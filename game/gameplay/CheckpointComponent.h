#pragma once
#include "engine/world/Component.h"

// Gameplay component; its behaviour comes with the gameplay layer.
class CheckpointComponent : public Component
{
public:
    explicit CheckpointComponent(Actor* owner);
    ~CheckpointComponent() override;
};
