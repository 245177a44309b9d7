#pragma once
#include "engine/world/Component.h"

// Gameplay component; its behaviour comes with the gameplay layer.
class CrewmatePodComponent : public Component
{
public:
    explicit CrewmatePodComponent(Actor* owner);
    ~CrewmatePodComponent() override;
};
