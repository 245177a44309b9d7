#pragma once
#include "engine/world/Component.h"

// Gameplay component; its behaviour comes with the gameplay layer.
class CameraCinematicComponent : public Component
{
public:
    explicit CameraCinematicComponent(Actor* owner);
    ~CameraCinematicComponent() override;
};
