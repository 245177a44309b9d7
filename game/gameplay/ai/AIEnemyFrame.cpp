/*
 * Runs one enemy's frame by calling its components in a fixed order. A living enemy goes through
 * brain, action, movement and animations, all working on the brain's one request, and the action
 * can claim the frame so that movement is skipped. A dead enemy takes a separate path that lets
 * the death play out, then deactivates it and calls the drop release.
 */
#include "game/gameplay/ai/AIEnemyFrame.h"

#include "engine/world/Actor.h"
#include "engine/world/components/PhysXCharacterControllerComponent.h"
#include "game/gameplay/ai/AIAction.h"
#include "game/gameplay/ai/AIAnimations.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/ai/AIMovement.h"

namespace
{
// The death timer counts twice per frame (here and in the actor's update), so this is 2.5 s of play.
constexpr float DeathSeconds = 5.0f;

// One callback shared by all enemies; while it is null, no drop is released.
Kiv::EnemyDropRelease dropRelease = nullptr;

void RunDeadFrame(float deltaSeconds, Actor& enemy, AIBehaviourCore& brain)
{
    brain.Update(deltaSeconds);
    // Read after the brain's update, so it includes this frame's step.
    const float timer = brain.deathTimer;
    if (auto* animations = enemy.GetComponent<AIAnimations>())
    {
        animations->Update(brain.request);
    }
    if (timer > DeathSeconds)
    {
        enemy.SetActive(false);
        if (auto* controller = enemy.GetComponent<PhysXCharacterControllerComponent>())
        {
            controller->SetCollideWithControllers(false);
        }
        if (dropRelease != nullptr)
        {
            dropRelease(enemy);
        }
    }
    if (auto* movement = enemy.GetComponent<AIMovement>())
    {
        // Movement still runs for a dead enemy, now with the Die request.
        movement->Update(deltaSeconds, brain.request);
    }
}
}  // namespace

namespace Kiv
{
void SetEnemyDropRelease(EnemyDropRelease release)
{
    dropRelease = release;
}
}  // namespace Kiv

void RunEnemyFrame(float deltaSeconds, Actor& enemy)
{
    auto* brain = enemy.GetComponent<AIBehaviourCore>();
    if (brain == nullptr)
    {
        return;
    }
    // Checked before the tick, so an enemy killed during its own tick finishes this frame on the
    // living path.
    if (brain->dead)
    {
        RunDeadFrame(deltaSeconds, enemy, *brain);
        return;
    }
    brain->Update(deltaSeconds);
    // Stays false without an action component, so such an enemy can still move.
    bool frameUsed = false;
    if (auto* action = enemy.GetComponent<AIAction>())
    {
        frameUsed = action->Update(deltaSeconds, brain->request);
    }
    if (!frameUsed)
    {
        if (auto* movement = enemy.GetComponent<AIMovement>())
        {
            movement->Update(deltaSeconds, brain->request);
        }
    }
    if (auto* animations = enemy.GetComponent<AIAnimations>())
    {
        // Runs last, so the flags follow the request as the brain and action left it.
        animations->Update(brain->request);
    }
}
