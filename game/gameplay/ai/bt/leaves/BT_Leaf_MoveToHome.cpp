#include "game/gameplay/ai/bt/leaves/BT_Leaf_MoveToHome.h"

#include "engine/world/Actor.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/ai/AIWorld.h"
#include "game/gameplay/ai/bt/BehaviourTree.h"

namespace
{
constexpr float HomeRadius = 250.0f;
}  // namespace

BT_Status BT_Leaf_MoveToHome::Update()
{
    AIBehaviourCore* brain = tree->GetBrain();
    if (brain == nullptr)
    {
        return BT_Status::Failure;
    }
    AIRequest& request = brain->request;
    if (AIWorld::Distance(tree->owner->transform.GetPosition(), tree->home) <= HomeRadius)
    {
        request = AIRequest::Reset();
        return BT_Status::Success;
    }
    // A move under way keeps its progress. A finished one (a chase that ended, say) would otherwise stay
    // finished and the enemy would never set off: a new walk starts.
    const bool moving = request.kind == AIRequestKind::Move && request.state != AIRequestState::Finished;
    request = {AIRequestKind::Move, moving ? request.state : AIRequestState::Started, tree->home, nullptr,
               AIRequest::NoGiveUp};
    return BT_Status::Running;
}
