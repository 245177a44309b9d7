/*
 * Holds what one enemy's nodes share and drives them from the root. Load has to run first to build
 * the nodes and set the home position; each Tick then updates the player distance before any node
 * reads it.
 */
#include "game/gameplay/ai/bt/BehaviourTree.h"

#include "engine/core/math/FastMath.h"
#include "engine/world/Actor.h"
#include "game/gameplay/ai/AIAction.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/ai/AIWorld.h"
#include "game/gameplay/ai/bt/BT_Node.h"
#include "game/gameplay/ai/bt/BehaviourTreeFile.h"

void BehaviourTree::Load(const std::string& path, std::vector<std::string>* skipped)
{
    LoadBehaviourTreeFile(path, this, skipped);
    player = AIWorld::FindPlayer();
    home = owner->transform.GetPosition();
    playerDistance = NoDistance;
}

Actor* BehaviourTree::GetPlayer()
{
    if (player == nullptr)
    {
        player = AIWorld::FindPlayer();
    }
    return player;
}

BT_Status BehaviourTree::Tick()
{
    // Tests the cached pointer without looking the player up, so the distance stays at NoDistance
    // until Load or GetPlayer has found one.
    if (player != nullptr)
    {
        const auto own = owner->transform.GetPosition();
        const auto other = player->transform.GetPosition();
        // Height is left out: a player 300 away in x and 400 in z is about 500 away on any floor.
        const float dx = other.x - own.x;
        const float dz = other.z - own.z;
        playerDistance = CommonUtilities::FastSqrt(dx * dx + dz * dz);
    }
    return root ? root->Tick() : BT_Status::Failure;
}

AIBehaviourCore* BehaviourTree::GetBrain()
{
    // A failed look-up is not remembered, so a component added later is still found.
    if (brain == nullptr)
    {
        brain = owner->GetComponent<AIBehaviourCore>();
    }
    return brain;
}

AIAction* BehaviourTree::GetAction()
{
    if (action == nullptr)
    {
        action = owner->GetComponent<AIAction>();
    }
    return action;
}
