#pragma once
#include "engine/world/Component.h"

// Gameplay component; its behaviour comes with the gameplay layer.
class CameraAssistComponent : public Component
{
public:
    explicit CameraAssistComponent(Actor* owner);
    ~CameraAssistComponent() override;
};
