#pragma once
#include "engine/world/Component.h"

// Gameplay component; its behaviour comes with the gameplay layer.
class CameraFollowComponent : public Component
{
public:
    explicit CameraFollowComponent(Actor* owner);
    ~CameraFollowComponent() override;
};
