/*
 * Plays the surprise through the brain's request and reports Running until that request is
 * Finished; the leaf's done flag then makes later calls succeed at once. A missing brain or
 * action, or too short a quiet time, also gives Success, so this leaf never returns Failure.
 */
#include "game/gameplay/ai/bt/leaves/BT_Leaf_Suprise.h"

#include <cstdint>

#include "engine/core/ServiceRegistry.h"
#include "engine/core/audio/Audio.h"
#include "engine/world/Actor.h"
#include "game/gameplay/ai/AIAction.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/ai/AIWorld.h"
#include "game/gameplay/ai/bt/BehaviourTree.h"

namespace
{
constexpr float QuietSeconds = 5.0f;
constexpr std::uint32_t SurpriseSound = 25;
}  // namespace

BT_Status BT_Leaf_Suprise::Update()
{
    if (done)
    {
        return BT_Status::Success;
    }
    AIBehaviourCore* brain = tree->GetBrain();
    if (brain == nullptr)
    {
        return BT_Status::Success;
    }
    AIRequest& request = brain->request;
    if (request.kind == AIRequestKind::Surprise)
    {
        if (request.state == AIRequestState::Finished)
        {
            done = true;
            return BT_Status::Success;
        }
        return BT_Status::Running;
    }
    AIAction* action = tree->GetAction();
    if (action == nullptr)
    {
        return BT_Status::Success;
    }
    const float quiet = action->surpriseAccumulator;
    // Cleared on every check, even one that comes too early: a check at 4 s gives no surprise and
    // the count restarts from 0.
    action->surpriseAccumulator = 0.0f;
    if (quiet <= QuietSeconds)
    {
        return BT_Status::Success;
    }
    request = {AIRequestKind::Surprise, AIRequestState::Started, {}, nullptr, AIRequest::NoGiveUp};
    Actor& owner = *tree->owner;
    if (auto* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
    {
        audio->PlayOneShot(SurpriseSound, &owner.transform);
    }
    if (const Actor* player = AIWorld::FindPlayer())
    {
        const auto target = player->transform.GetPosition();
        // The target takes the enemy's own height, so it turns toward the player without tilting
        // up or down.
        owner.transform.LookAt({target.x, owner.transform.GetPosition().y, target.z});
    }
    return BT_Status::Running;
}
