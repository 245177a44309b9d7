#pragma once
#include "engine/world/Component.h"

// Gameplay component; its behaviour comes with the gameplay layer.
class CameraCollisionComponent : public Component
{
public:
    explicit CameraCollisionComponent(Actor* owner);
    ~CameraCollisionComponent() override;
};
