#pragma once
#include <cstdint>

#include "engine/world/Component.h"

// An enemy's brain; its behaviour trees come with the gameplay layer.
class AIBehaviourCore : public Component
{
public:
    explicit AIBehaviourCore(Actor* owner);
    ~AIBehaviourCore() override;

    // The enemy kind the spawner chose: 1 attacking, 2 static, 3 fleeing (each with its own tree file).
    void LoadBehaviourTree(std::int32_t kind);
    std::int32_t GetBehaviourKind() const { return behaviourKind; }
    // Ends the enemy's life; the direction is where a knock-back throws it. A second kill changes nothing.
    void Kill(bool knockback, float dx, float dy, float dz);
    bool IsDead() const { return dead; }

private:
    std::int32_t behaviourKind = 0;
    bool dead = false;
};
