#pragma once
#include "engine/world/Component.h"

// Gameplay component; its behaviour comes with the gameplay layer.
class SpikeComponent : public Component
{
public:
    explicit SpikeComponent(Actor* owner);
    ~SpikeComponent() override;
};
