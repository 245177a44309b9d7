#pragma once
#include "engine/world/Component.h"

// Gameplay component; its behaviour comes with the gameplay layer.
class CameraOrbitComponent : public Component
{
public:
    explicit CameraOrbitComponent(Actor* owner);
    ~CameraOrbitComponent() override;
};
