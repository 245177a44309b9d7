/*
 * Moves the enemy away from the player through the brain's request. While a Move stands, Update
 * only measures the distance to its target; otherwise it hands over to Hide for owners with the
 * hidingWithWaypoints tag and to Flee for the rest. Both look for a node on the navigation graph
 * and confirm a path before they write the Move, so a failed search starts no walk. Hide removes
 * the tag when the scene has no hiding spot, which sends later calls to Flee.
 */
#include "game/gameplay/ai/bt/leaves/BT_Leaf_RunAwayFromPlayer.h"

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/world/Actor.h"
#include "engine/world/NavigationGraph.h"
#include "engine/world/Scene.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/ai/AIRandom.h"
#include "game/gameplay/ai/AITags.h"
#include "game/gameplay/ai/AIWorld.h"
#include "game/gameplay/ai/bt/BehaviourTree.h"

namespace
{
using Point = AIWorld::Point;

constexpr float ArrivedDistance = 125.0f;
constexpr float HiddenDistance = 500.0f;
constexpr float SearchRadius = 2500.0f;
constexpr float SafeDistance = 1000.0f;
constexpr float LevelTolerance = 15.0f;
constexpr int ScoreSpread = 10000;

AIRequest MoveTo(const Point& point)
{
    // The target is a fixed point with no actor to follow, so the player's later movement does not
    // change the walk.
    return {AIRequestKind::Move, AIRequestState::Started, point, nullptr, AIRequest::NoGiveUp};
}

// To the node nearest the hiding spot nearest the enemy. Failure when the enemy already hides (a spot
// within 500) or there is nowhere to go; an enemy in a level without spots flees by nodes from then on.
BT_Status Hide(Actor& owner, AIRequest& request)
{
    Scene* scene = AIWorld::CurrentScene();
    NavigationGraph* graph = AIWorld::Graph();
    if (scene == nullptr || graph == nullptr)
    {
        return BT_Status::Failure;
    }
    const Point position = owner.transform.GetPosition();
    const Actor* nearest = nullptr;
    float nearestDistance = 0.0f;
    for (const Actor* spot : scene->GetActorsWithTag(AITags::Get().hidingSpot.name))
    {
        if (spot == nullptr)
        {
            continue;
        }
        const float distance = AIWorld::Distance(position, spot->transform.GetPosition());
        if (nearest == nullptr || distance < nearestDistance)
        {
            nearest = spot;
            nearestDistance = distance;
            // The test can sit inside the nearest-so-far branch: the first spot under 500 is
            // always nearer than those before it, and it ends the search.
            if (distance < HiddenDistance)
            {
                request = AIRequest::Reset();
                return BT_Status::Failure;
            }
        }
    }
    if (nearest == nullptr)
    {
        owner.RemoveTag(AITags::Get().hidingWithWaypoints.name);
        return BT_Status::Failure;
    }
    // The walk goes to a node's centre, since paths are sought on the graph and a hiding spot is
    // an actor placed independently of it.
    const KivG_Node* node = graph->FindNearestNode(nearest->transform.GetPosition());
    if (node == nullptr || !graph->FindPath(position, node->centre, &owner).found)
    {
        return BT_Status::Failure;
    }
    request = MoveTo(node->centre);
    return BT_Status::Running;
}

// To a graph node within 2500 on the enemy's level, at least 1000 from the player; far nodes are likelier.
BT_Status Flee(Actor& owner, Actor* player, AIRequest& request)
{
    NavigationGraph* graph = AIWorld::Graph();
    if (player == nullptr || graph == nullptr)
    {
        return BT_Status::Failure;
    }
    const Point position = owner.transform.GetPosition();
    const Point playerPosition = player->transform.GetPosition();
    std::vector<std::shared_ptr<KivG_Node>> candidates;
    for (auto& node : graph->GetNodesInRadius(position, SearchRadius))
    {
        // Both tests must hold: a node 2000 from the player is kept when it lies 10 above the
        // enemy but dropped at 20 above.
        if (AIWorld::Distance(node->centre, playerPosition) >= SafeDistance &&
            std::fabs(node->centre.y - position.y) <= LevelTolerance)
        {
            candidates.push_back(std::move(node));
        }
    }
    // Each round picks the best-scoring node and removes it if no path leads there, so the loop
    // ends after at most one path search per candidate.
    while (!candidates.empty())
    {
        std::mt19937 generator(AIRandom::NextSeed());
        std::uniform_int_distribution<int> spread(0, ScoreSpread);
        std::size_t winner = 0;
        float best = 0.0f;
        for (std::size_t i = 0; i < candidates.size(); ++i)
        {
            // Distance only tilts the odds against a roll of 0 to 10000: a node 3000 away with a
            // roll of 2000 scores 5000 and beats one 1000 away with a roll of 3500.
            const float score = static_cast<float>(spread(generator)) +
                                AIWorld::Distance(candidates[i]->centre, playerPosition);
            if (i == 0 || score > best)
            {
                winner = i;
                best = score;
            }
        }
        const Point centre = candidates[winner]->centre;
        if (graph->FindPath(position, centre, &owner).found)
        {
            request = MoveTo(centre);
            return BT_Status::Running;
        }
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(winner));
    }
    return BT_Status::Failure;
}
}  // namespace

BT_Status BT_Leaf_RunAwayFromPlayer::Update()
{
    Actor& owner = *tree->owner;
    AIBehaviourCore* brain = tree->GetBrain();
    if (brain == nullptr)
    {
        return BT_Status::Failure;
    }
    AIRequest& request = brain->request;
    if (request.kind == AIRequestKind::Move)
    {
        // Arrival is judged by distance to the target, not by the request's state.
        if (AIWorld::Distance(owner.transform.GetPosition(), request.targetPoint) >= ArrivedDistance)
        {
            return BT_Status::Running;
        }
        // Without the reset the next call would succeed again on the same spot instead of choosing
        // a new place.
        request = AIRequest::Reset();
        return BT_Status::Success;
    }
    if (AITags::Get().hidingWithWaypoints.On(owner))
    {
        return Hide(owner, request);
    }
    return Flee(owner, tree->GetPlayer(), request);
}
