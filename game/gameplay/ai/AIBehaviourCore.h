#pragma once
#include <cstdint>
#include <memory>

#include "engine/world/Component.h"
#include "game/gameplay/ai/AIRequest.h"

class BehaviourTree;

// What ended an enemy's life, named in the log line of its defeat.
enum class DefeatCause : std::uint8_t
{
    Unnamed,
    KillVolume,
    Charge,
    Flame,
};

// An enemy's brain: owns its behaviour tree, whose leaves write the current request here, ticks it while
// the enemy lives, and counts the time since its death.
class AIBehaviourCore : public Component
{
public:
    explicit AIBehaviourCore(Actor* owner);
    ~AIBehaviourCore() override;

    // Loads the tree of the enemy kind: 1 attacking, 2 static, 3 fleeing; any other kind loads nothing. A
    // missing or malformed file leaves the tree without a root (it fails every tick) and is logged.
    void LoadBehaviourTree(std::int32_t kind);
    std::int32_t GetBehaviourKind() const { return behaviourKind; }
    // The tree file of an enemy kind, as an asset text; null for a kind without one.
    static const char* TreeFile(std::int32_t kind);

    // Alive: ticks the tree with this step. Dead: the death timer grows and the request becomes die.
    void Update(float deltaSeconds) override;
    // Ends the enemy's life. The first kill logs the enemy's kind and what defeated it, throws the enemy back
    // (with the flag, when it can walk), plays the death sound and dust; later ones change nothing.
    void Kill(bool knockback, float dx, float dy, float dz, DefeatCause cause = DefeatCause::Unnamed);

    bool IsDead() const { return dead; }
    float GetDeathTimer() const { return deathTimer; }
    BehaviourTree& GetTree() { return *tree; }

    AIRequest request;
    std::unique_ptr<BehaviourTree> tree;
    bool dead = false;
    float deathTimer = 0.0f;
    bool inCombat = false;

private:
    std::int32_t behaviourKind = 0;
};
