#pragma once
#include "engine/world/Component.h"

// Gameplay component; its behaviour comes with the gameplay layer.
class CameraControllerComponent : public Component
{
public:
    explicit CameraControllerComponent(Actor* owner);
    ~CameraControllerComponent() override;
};
