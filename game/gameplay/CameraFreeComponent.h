#pragma once
#include "engine/world/Component.h"

// Gameplay component; its behaviour comes with the gameplay layer.
class CameraFreeComponent : public Component
{
public:
    explicit CameraFreeComponent(Actor* owner);
    ~CameraFreeComponent() override;
};
