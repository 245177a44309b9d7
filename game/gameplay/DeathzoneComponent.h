#pragma once
#include "engine/world/Component.h"

// Gameplay component; its behaviour comes with the gameplay layer.
class DeathzoneComponent : public Component
{
public:
    explicit DeathzoneComponent(Actor* owner);
    ~DeathzoneComponent() override;
};
