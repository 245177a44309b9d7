/*
 * Keeps the brain's Move request aimed at the player while the chase lasts. Coming within 125 or
 * finding the Move finished clears the request and succeeds, even if the player is still far off.
 */
#include "game/gameplay/ai/bt/leaves/BT_Leaf_MoveToPlayer.h"

#include "engine/world/Actor.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/ai/bt/BehaviourTree.h"

namespace
{
constexpr float StopDistance = 125.0f;
constexpr float GiveUpDistance = 1500.0f;
}  // namespace

BT_Status BT_Leaf_MoveToPlayer::Update()
{
    AIBehaviourCore* brain = tree->GetBrain();
    if (brain == nullptr)
    {
        return BT_Status::Failure;
    }
    AIRequest& request = brain->request;
    const bool moving = request.kind == AIRequestKind::Move;
    if (tree->playerDistance <= StopDistance || (moving && request.state == AIRequestState::Finished))
    {
        request = AIRequest::Reset();
        return BT_Status::Success;
    }
    Actor* player = tree->GetPlayer();
    if (player == nullptr)
    {
        return BT_Status::Failure;
    }
    if (moving)
    {
        // Only the target is refreshed: writing Started here would mark the move as new on every
        // tick. The give-up distance stays too, so a patrol walk taken over by the chase keeps its
        // 5000.
        request = {AIRequestKind::Move, request.state, player->transform.GetPosition(), player,
                   request.giveUpDistance};
    }
    else
    {
        request = {AIRequestKind::Move, AIRequestState::Started, player->transform.GetPosition(), player,
                   GiveUpDistance};
    }
    return BT_Status::Running;
}
