#pragma once
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math/Vector3.h"
#include "game/gameplay/ai/bt/BT_Status.h"

class Actor;
class AIAction;
class AIBehaviourCore;
class BT_Node;

// One enemy's behaviour tree with what its nodes share: the enemy, the player (cached once found), the
// player's horizontal distance, the tick's time step and the enemy's home.
class BehaviourTree
{
public:
    static constexpr float NoDistance = std::numeric_limits<float>::max();

    explicit BehaviourTree(Actor* owner) : owner(owner) {}
    BehaviourTree(const BehaviourTree&) = delete;
    BehaviourTree& operator=(const BehaviourTree&) = delete;

    // Reads the tree file (the reader's errors pass to the caller), then caches the player, takes the
    // owner's position as home and forgets the player distance. `skipped` receives the elements that made
    // no node (see LoadBehaviourTreeFile).
    void Load(const std::string& path, std::vector<std::string>* skipped = nullptr);
    // The cached player; while none is cached, the first actor tagged "player" (looked up each call).
    Actor* GetPlayer();
    // Refreshes the player distance when a player is cached, then ticks the root (Failure without one).
    BT_Status Tick();

    // The owner's brain and action components, looked up once found (null while the owner has none).
    AIBehaviourCore* GetBrain();
    AIAction* GetAction();

    std::shared_ptr<BT_Node> root;
    Actor* owner;
    Actor* player = nullptr;
    float playerDistance = NoDistance;
    float deltaTime = 0.0f;
    CommonUtilities::Vector3<float> home;

private:
    AIBehaviourCore* brain = nullptr;
    AIAction* action = nullptr;
};
