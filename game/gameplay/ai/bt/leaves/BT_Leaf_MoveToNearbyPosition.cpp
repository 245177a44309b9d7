/*
 * Runs a patrol walk through the brain's single request. When that is empty it picks a random
 * navigation node around the owner and writes a Move; later calls only look for a finished Move,
 * which they clear.
 */
#include "game/gameplay/ai/bt/leaves/BT_Leaf_MoveToNearbyPosition.h"

#include <random>

#include "engine/world/Actor.h"
#include "engine/world/NavigationGraph.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/ai/AIRandom.h"
#include "game/gameplay/ai/AITags.h"
#include "game/gameplay/ai/AIWorld.h"
#include "game/gameplay/ai/bt/BehaviourTree.h"

namespace
{
constexpr float PatrolRadius = 500.0f;
constexpr float GiveUpDistance = 5000.0f;
}  // namespace

BT_Status BT_Leaf_MoveToNearbyPosition::Update()
{
    Actor& owner = *tree->owner;
    AIBehaviourCore* brain = tree->GetBrain();
    if (brain == nullptr || AITags::Get().noPatrol.On(owner))
    {
        return BT_Status::Failure;
    }
    AIRequest& request = brain->request;
    if (request.kind != AIRequestKind::None)
    {
        if (request.kind == AIRequestKind::Move && request.state == AIRequestState::Finished)
        {
            request = AIRequest::Reset();
            return BT_Status::Success;
        }
        // Any other request, such as an attack or a walk still under way, is left untouched.
        return BT_Status::Failure;
    }
    NavigationGraph* graph = AIWorld::Graph();
    if (graph == nullptr)
    {
        return BT_Status::Failure;
    }
    const AIWorld::Point position = owner.transform.GetPosition();
    const auto candidates = graph->GetNodesInRadius(position, PatrolRadius);
    if (candidates.empty())
    {
        return BT_Status::Failure;
    }
    // Both bounds are inclusive, hence size - 1; for an empty list that would wrap round, so the
    // empty check must come first.
    std::uniform_int_distribution<std::size_t> pick(0, candidates.size() - 1);
    const AIWorld::Point centre = candidates[pick(AIRandom::SharedGenerator())]->centre;
    // Checked before the request is written, so an unreachable node leaves it empty and a later
    // call can draw again.
    if (!graph->FindPath(position, centre, &owner).found)
    {
        return BT_Status::Failure;
    }
    request = {AIRequestKind::Move, AIRequestState::Started, centre, nullptr, GiveUpDistance};
    return BT_Status::Running;
}
