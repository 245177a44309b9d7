/*
 * Casts one ray from 101 above the owner's position to 100 above the player's, and succeeds only
 * when the actor it hits is the player.
 */
#include "game/gameplay/ai/bt/leaves/BT_Leaf_IsPlayerInSight.h"

#include "engine/world/Actor.h"
#include "engine/world/physics/QueryHit.h"
#include "game/gameplay/ai/AIWorld.h"
#include "game/gameplay/ai/bt/BehaviourTree.h"

namespace
{
constexpr float EyeHeight = 101.0f;
constexpr float PlayerHeight = 100.0f;
}  // namespace

BT_Status BT_Leaf_IsPlayerInSight::Update()
{
    Actor* player = tree->GetPlayer();
    if (player == nullptr)
    {
        return BT_Status::Failure;
    }
    const AIWorld::Point from = tree->owner->transform.GetPosition() + AIWorld::Point(0.0f, EyeHeight, 0.0f);
    const AIWorld::Point to = player->transform.GetPosition() + AIWorld::Point(0.0f, PlayerHeight, 0.0f);
    QueryHit hit;
    // The hit is read only after the cast reports one; a wall in between becomes the hit actor and
    // gives Failure, as does a ray that hits nothing.
    const bool seen = AIWorld::CastRay(from, to - from, AIWorld::Distance(from, to), tree->owner, hit) &&
                      hit.actor == player;
    return seen ? BT_Status::Success : BT_Status::Failure;
}
