#pragma once
#include "engine/world/Component.h"

// Gameplay component; its behaviour comes with the gameplay layer.
class Collectible : public Component
{
public:
    explicit Collectible(Actor* owner);
    ~Collectible() override;
};
