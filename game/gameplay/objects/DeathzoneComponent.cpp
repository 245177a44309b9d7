/*
 * Kills enemies that touch the volume and runs a timed respawn for the player. A touch by the
 * player only starts the sequence; Update advances the timer, closes the screen halfway through
 * and calls Respawn at the end. Respawn undoes the camera and screen changes, takes the health
 * point and moves player, controller and camera to the saved place. Each volume keeps its own
 * timer.
 */
#include "game/gameplay/objects/DeathzoneComponent.h"

#include <cmath>
#include <string>

#include "engine/core/ServiceRegistry.h"
#include "engine/core/audio/Audio.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/RiveEvents.h"
#include "engine/world/Actor.h"
#include "engine/world/CollisionInfo.h"
#include "engine/world/Scene.h"
#include "engine/world/level/LevelManager.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/camera/CameraOrbitComponent.h"
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"
#include "game/gameplay/player/PlayerStateComponent.h"
#include "game/progress/CheckpointManager.h"

namespace
{
const std::string PlayerTag = "player";
const std::string CameraTag = "camera";
const std::string EnemyTag = "enemy";
constexpr std::int32_t HubLevelIndex = 1;

// Null when there is no camera actor or it has no orbit component; callers then skip the camera
// work.
CameraOrbitComponent* OrbitCamera()
{
    Actor* camera = FindFirstActorWithTag(CameraTag);
    return camera != nullptr ? camera->GetComponent<CameraOrbitComponent>() : nullptr;
}
}  // namespace

DeathzoneComponent::DeathzoneComponent(Actor* owner) : Component(owner) {}

DeathzoneComponent::~DeathzoneComponent() = default;

void DeathzoneComponent::OnCollisionEnter(const CollisionInfo& info)
{
    if (info.other == nullptr)
    {
        return;
    }
    if (info.other->HasTag(PlayerTag))
    {
        BeginRespawn();
    }
    else if (info.other->HasTag(EnemyTag))
    {
        if (auto* brain = info.other->GetComponent<AIBehaviourCore>())
        {
            brain->Kill(false, 0.0f, 0.0f, 0.0f, DefeatCause::KillVolume);
        }
    }
}

void DeathzoneComponent::BeginRespawn()
{
    if (CameraOrbitComponent* orbit = OrbitCamera())
    {
        orbit->SetFallView(true);
    }
    if (auto* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
    {
        audio->PlayOneShot(FallSound);
    }
    // Set back to zero so that a new touch during a running sequence makes the player wait the
    // full delay again.
    respawnTimer = 0.0f;
    respawning = true;
}

void DeathzoneComponent::Update(float deltaSeconds)
{
    if (!respawning)
    {
        return;
    }
    respawnTimer += deltaSeconds;
    // With the default delay of 2 the circle closes after one second. The event is sent again on
    // each update until the respawn, which then sends the opposite.
    if (respawnTimer > respawnDelay * 0.5f)
    {
        Kiv::Event::Dispatch(RiveEvent::SetCircleTransition{true});
    }
    if (respawnTimer > respawnDelay)
    {
        Respawn();
    }
}

void DeathzoneComponent::Respawn()
{
    Actor* player = FindFirstActorWithTag(PlayerTag);
    auto* state = player != nullptr ? player->GetComponent<PlayerStateComponent>() : nullptr;
    auto* controller = player != nullptr ? player->GetComponent<PhysXPlayerControllerComponent>() : nullptr;
    CameraOrbitComponent* orbit = OrbitCamera();
    const auto* checkpoints = Kiv::ServiceRegistry::Get<Kiv::CheckpointManager>();
    const auto* levels = Kiv::ServiceRegistry::Get<Kiv::LevelManager>();
    // Cleared before the rest, so the early return below cannot leave the sequence running and
    // take another health point on the next update.
    respawnTimer = 0.0f;
    respawning = false;
    if (state != nullptr)
    {
        state->ResetRecords();
    }
    if (orbit != nullptr)
    {
        orbit->SetFallView(false);
    }
    if (state != nullptr)
    {
        // Lifted before the health is taken, so that protection left from before the fall does not
        // stand in the way.
        state->SetInvulnerable(false);
        state->LoseHealth();
    }
    // Sent ahead of the early return, so the screen opens again even when there is nowhere to put
    // the player.
    Kiv::Event::Dispatch(RiveEvent::SetCircleTransition{false});
    if (player == nullptr || checkpoints == nullptr)
    {
        return;
    }
    // The hub has its own saved place, used only once its checkpoint index is no longer 0.
    // Otherwise, or without a level manager, the ordinary checkpoint applies.
    const bool hub = levels != nullptr && levels->GetCurrentLevelIndex() == HubLevelIndex &&
                     checkpoints->GetCheckpointIndex(levels->GetCurrentLevelName()) != 0;
    const Kiv::CheckpointManager::TransformRecord target =
        hub ? checkpoints->GetHubTransform() : checkpoints->GetCheckpointTransform();
    player->transform = target.myMatrix;
    if (controller != nullptr)
    {
        // The controller is moved along with the actor's transform so that the two agree on where
        // the player is.
        controller->SetFootPosition(target.myMatrix.GetPosition());
    }
    if (orbit != nullptr)
    {
        const CommonUtilities::Vector3<float> row = target.myMatrix.GetForward();
        const CommonUtilities::Vector3<float> forward = row.LengthSqr() > 0.0f ? row.GetNormalized() : row;
        // Turns the camera to face the way the player does: forward (0, 0, 1) gives yaw 0 and (1,
        // 0, 0) gives a quarter turn. A zero row is passed on as it is and gives 0.
        orbit->SetYaw(std::atan2(forward.x, forward.z));
        orbit->ResetPitch();
    }
}
