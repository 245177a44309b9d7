/*
 * Writes a new Face request on each call with the player's present position, replacing whatever
 * request stood there, and does not wait for the turn to finish.
 */
#include "game/gameplay/ai/bt/leaves/BT_Leaf_StareAtPlayer.h"

#include "engine/world/Actor.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/ai/bt/BehaviourTree.h"

BT_Status BT_Leaf_StareAtPlayer::Update()
{
    Actor* player = tree->GetPlayer();
    AIBehaviourCore* brain = tree->GetBrain();
    if (player == nullptr || brain == nullptr)
    {
        return BT_Status::Failure;
    }
    brain->request = {AIRequestKind::Face, AIRequestState::Started, player->transform.GetPosition(), nullptr,
                      AIRequest::NoGiveUp};
    return BT_Status::Success;
}
