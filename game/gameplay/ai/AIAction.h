#pragma once
#include "engine/world/Component.h"
#include "game/gameplay/ai/AIRequest.h"

// Carries out an enemy's attack, face and surprise requests and keeps the timers the tree reads: the time
// since the last attack started and the time gathered toward the next surprise.
class AIAction : public Component
{
public:
    explicit AIAction(Actor* owner);
    ~AIAction() override;

    using Component::Update;
    // One frame of the request; true when it used the enemy's frame (the movement step is then skipped).
    bool Update(float deltaSeconds, AIRequest& request);

    float attackTimer = 0.0f;
    float surpriseAccumulator = 100.0f;
    float phaseTimer = 0.0f;
    float surpriseTimer = 0.0f;

private:
    bool Attack(float deltaSeconds, AIRequest& request);
    bool Surprise(float deltaSeconds, AIRequest& request);
    void Strike(const AIRequest& request) const;
};
