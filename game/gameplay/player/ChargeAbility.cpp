/*
 * Drives the player's charge while its key is held. Each update first checks the key, then sweeps
 * ahead for enemies and chests, then casts a ray for walls. The state's chargeTime decides the
 * outcome of a sweep hit: a built-up charge kills or breaks the target, a shorter one bonks the
 * player. A bonk stuns, and CanActivate refuses a new charge until the status is None again.
 */
#include "game/gameplay/player/ChargeAbility.h"

#include <array>
#include <cstddef>
#include <string>

#include "engine/core/ServiceRegistry.h"
#include "engine/render/vfx/VFXManager.h"
#include "engine/world/Actor.h"
#include "engine/world/physics/RaycastQuery.h"
#include "engine/world/physics/SweepQuery.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/camera/CameraAssistComponent.h"
#include "game/gameplay/objects/ChestComponent.h"
#include "game/gameplay/player/AbilityScene.h"
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"
#include "game/gameplay/player/PlayerInputComponent.h"
#include "game/gameplay/player/PlayerMovementComponent.h"
#include "game/gameplay/player/PlayerStateComponent.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;

constexpr unsigned SprintSound = 4;
constexpr unsigned BonkSound = 8;
// The size of HitTest's stack buffer, and so the most hits one sweep can hand back.
constexpr std::size_t SweepCapacity = 16;
constexpr int StaticAndDynamic = 3;

const std::string PlayerTag = "player";
const std::string CameraTag = "camera";
const std::string EnemyTag = "enemy";
const std::string ChestTag = "chest";
const std::string BonkEffect = "LandDustVFX";

// Stuns the player, which makes the state stop every ability on its next update, and knocks it back.
void Bonk(PlayerStateComponent& state, Actor& player)
{
    // The stun also blocks a restart with the key still held, because CanActivate asks for status
    // None.
    state.SetStatus(PlayerStatus::Stunned, ChargeAbility::StunSeconds);
    AbilityScene::PlaySound(BonkSound);
    if (Kiv::VFXManager* effects = Kiv::ServiceRegistry::Get<Kiv::VFXManager>())
    {
        const Vec3 noOffset;
        effects->Spawn(BonkEffect, &player.transform, &noOffset, false);
    }
    state.SetKnockback(-AbilityScene::Forward(player));
}

void ShakeCamera()
{
    if (Actor* camera = AbilityScene::FirstWithTag(CameraTag))
    {
        if (auto* assist = camera->GetComponent<CameraAssistComponent>())
        {
            assist->AddTrauma(ChargeAbility::HitTrauma);
        }
    }
}
}  // namespace

bool ChargeAbility::CanActivate(const AbilityContext& context)
{
    return context.input != nullptr && context.input->chargeHeld && context.state != nullptr &&
           context.state->current.status == PlayerStatus::None;
}

bool ChargeAbility::CanRunWith(const PlayerAbility& running) const
{
    return running.GetKind() == AbilityKind::Glide || running.GetKind() == AbilityKind::Flame;
}

void ChargeAbility::Activate(const AbilityContext& context)
{
    // Set even without a movement component; the charge then runs its hit tests but starts no
    // movement.
    active = true;
    if (context.movement != nullptr)
    {
        context.movement->StartCharge();
    }
    AbilityScene::PlaySound(SprintSound);
}

void ChargeAbility::Deactivate(const AbilityContext&)
{
    active = false;
}

void ChargeAbility::Update(const AbilityContext& context, float)
{
    // A released key ends the charge, but this frame's hits still count.
    if (context.input == nullptr || !context.input->chargeHeld)
    {
        // This only clears the flag, so the tests below still run.
        Deactivate(context);
    }
    Actor* player = AbilityScene::FirstWithTag(PlayerTag);
    if (player == nullptr)
    {
        return;
    }
    auto* state = player->GetComponent<PlayerStateComponent>();
    if (state != nullptr)
    {
        HitTest(*state, *player);
    }
    // WallTest accepts a null state, so it falls back to the context's state when the tagged actor
    // has none; HitTest needs a reference and is skipped in that case.
    WallTest(state != nullptr ? state : context.state, *player);
}

void ChargeAbility::HitTest(PlayerStateComponent& state, Actor& player)
{
    const Vec3 position = AbilityScene::Position(player);
    const Vec3 forward = AbilityScene::Forward(player);
    SweepQuery sweep;
    // Forward shifts the start only in x and z; its height is a fixed SweepUp above the player,
    // however the player is pitched.
    sweep.origin = {position.x + forward.x * SweepAhead, position.y + SweepUp,
                    position.z + forward.z * SweepAhead};
    sweep.direction = forward;
    sweep.distance = SweepLength;
    sweep.shapeKind = 0;
    sweep.radius = SweepRadius;
    sweep.ignore = &player;
    std::array<QueryHit, SweepCapacity> hits;
    std::size_t count = 0;
    sweep.SweepMultiple(hits.data(), hits.size(), count, StaticAndDynamic);
    // Read once before the loop, so all hits of this sweep are judged by the same charge time. The
    // comparison is strict: a charge of exactly BuildUpSeconds still bonks.
    const bool builtUp = state.chargeTime > BuildUpSeconds;
    for (std::size_t i = 0; i < count; ++i)
    {
        Actor* target = hits[i].actor;
        if (target == nullptr)
        {
            continue;
        }
        // An enemy must have a brain, be alive and be active. A target failing any of these goes
        // on to the chest test, so a dead enemy without the chest tag neither bonks the player nor
        // shakes the camera.
        if (auto* brain = target->GetComponent<AIBehaviourCore>();
            brain != nullptr && target->HasTag(EnemyTag) && !brain->IsDead() && target->IsActive())
        {
            if (builtUp)
            {
                ShakeCamera();
                // Points from the player to the enemy as a unit vector, or zero when both stand at
                // the same place.
                const Vec3 direction = AbilityScene::Direction(position, AbilityScene::Position(*target));
                brain->Kill(true, direction.x, direction.y, direction.z, DefeatCause::Charge);
            }
            else
            {
                Bonk(state, player);
            }
        }
        else if (target->HasTag(ChestTag) && target->IsActive())
        {
            if (builtUp)
            {
                ShakeCamera();
                // The tag alone brings the shake; breaking also needs the component.
                if (auto* chest = target->GetComponent<ChestComponent>())
                {
                    chest->Break();
                }
            }
            else
            {
                Bonk(state, player);
            }
        }
    }
}

bool ChargeAbility::WallTest(PlayerStateComponent* state, Actor& player)
{
    const Vec3 position = AbilityScene::Position(player);
    const Vec3 forward = AbilityScene::Forward(player);
    // Only the forward-right diagonal can bonk: a wall straight ahead is met by it within the ray length.
    const Vec3 diagonal = AbilityScene::Direction({}, forward + AbilityScene::Right(player));
    // With forward (0, 0, 1) and right (1, 0, 0) the diagonal is about (0.71, 0, 0.71), so a wall
    // straight ahead is reached only within about 0.71 of WallRayLength.
    RaycastQuery ray{{position.x, position.y + WallRayUp, position.z}, diagonal, WallRayLength, &player, 0};
    QueryHit hit;
    // The cast runs first because it fills hit, which the later conditions read. Actors that are
    // not static never count as walls here.
    if (!ray.Raycast(hit, StaticAndDynamic) ||
        player.GetComponent<PhysXPlayerControllerComponent>() == nullptr || hit.actor == nullptr ||
        !hit.actor->isStatic)
    {
        return false;
    }
    // Unit vectors: only rounding takes the product below -1, and a wall met exactly head-on still bonks.
    if (hit.normal.Dot(forward) >= HeadOnLimit || state == nullptr)
    {
        // A normal facing the player gives -1 against forward, and one turned 45 degrees away
        // gives about -0.71. Products at or above HeadOnLimit are glancing contacts, and the
        // charge carries on.
        return false;
    }
    Bonk(*state, player);
    return true;
}
