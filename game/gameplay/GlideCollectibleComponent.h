#pragma once
#include "engine/world/Component.h"

// Gameplay component; its behaviour comes with the gameplay layer.
class GlideCollectibleComponent : public Component
{
public:
    explicit GlideCollectibleComponent(Actor* owner);
    ~GlideCollectibleComponent() override;
};
