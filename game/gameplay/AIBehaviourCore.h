#pragma once
#include "engine/world/Component.h"

// Gameplay component; its behaviour comes with the gameplay layer.
class AIBehaviourCore : public Component
{
public:
    explicit AIBehaviourCore(Actor* owner);
    ~AIBehaviourCore() override;
};
