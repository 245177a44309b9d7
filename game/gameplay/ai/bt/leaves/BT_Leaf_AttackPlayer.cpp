/*
 * Drives an attack through the brain's shared request: the first tick writes it as Started, later
 * ticks only watch its state until it turns Finished.
 */
#include "game/gameplay/ai/bt/leaves/BT_Leaf_AttackPlayer.h"

#include "engine/world/Actor.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/ai/bt/BehaviourTree.h"

BT_Status BT_Leaf_AttackPlayer::Update()
{
    Actor* player = tree->GetPlayer();
    AIBehaviourCore* brain = tree->GetBrain();
    if (player == nullptr || brain == nullptr)
    {
        return BT_Status::Failure;
    }
    AIRequest& request = brain->request;
    if (request.kind != AIRequestKind::Attack)
    {
        request = {AIRequestKind::Attack, AIRequestState::Started, player->transform.GetPosition(), player,
                   0.0f};
        return BT_Status::Running;
    }
    if (request.state == AIRequestState::Finished)
    {
        // Without the reset the next tick would find this attack still Finished and succeed again
        // without starting a new one.
        request = AIRequest::Reset();
        return BT_Status::Success;
    }
    return BT_Status::Running;
}
