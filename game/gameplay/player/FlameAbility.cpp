/*
 * Runs a timed fire attack for the player. While it burns, each update counts the timer down,
 * sweeps a convex cone ahead of the player, passes the hit to the enemy or chest component on the
 * actor met, and feeds the player's velocity to the visual effect. The timer is refilled when the
 * attack ends, not when it starts, so a new attack relies on the previous end having run. The
 * player is looked up by tag each time; without one there is no hit test and no effect.
 */
#include "game/gameplay/player/FlameAbility.h"

#include <string>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/assets/animation/AnimatorComponent.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/InheritedVelocity.h"
#include "engine/render/vfx/VFXActor.h"
#include "engine/render/vfx/VFXManager.h"
#include "engine/world/Actor.h"
#include "engine/world/physics/GeometryLibrary.h"
#include "engine/world/physics/SweepQuery.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/objects/ChestComponent.h"
#include "game/gameplay/player/AbilityScene.h"
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"
#include "game/gameplay/player/PlayerInputComponent.h"
#include "game/gameplay/player/PlayerStateComponent.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;

constexpr int StaticAndDynamic = 3;
constexpr std::uint8_t ConvexShape = 3;

const std::string PlayerTag = "player";
const std::string EnemyTag = "enemy";
const std::string ChestTag = "chest";
const std::string Effect = "AttackParticlesVFX";
const std::string Socket = "fireStarter";
// The socket table is searched with this suffixed key, while the transform is fetched with the
// bare name above, so the two strings must change together.
const std::string SocketKey = "fireStarter_socket";
const std::string RunStop = "IsRunStop";

// Triples the horizontal velocity and drops the vertical part: (200, -300, 100) becomes (600, 0,
// 300). A grounded player carries a vertical speed of -300 from the ground press, which would
// otherwise reach the effect. Without a controller the velocity is zero.
InheritedVelocity EffectVelocity(Actor& player)
{
    const auto* controller = player.GetComponent<PhysXPlayerControllerComponent>();
    const Vec3 velocity = controller != nullptr ? controller->GetVelocity() : Vec3{};
    return {true, FlameAbility::EffectVelocityFactor * velocity.x, 0.0f,
            FlameAbility::EffectVelocityFactor * velocity.z};
}
}  // namespace

// A flame cannot start during a glide, yet a glide may start during a flame, because the only
// other ability the glide's own tests rule out is the charge.
bool FlameAbility::CanActivate(const AbilityContext& context)
{
    return context.state != nullptr && context.input != nullptr &&
           !context.state->HasActiveAbility(AbilityKind::Charge) && context.input->flamePressed &&
           context.state->current.status == PlayerStatus::None &&
           !context.state->HasActiveAbility(AbilityKind::Glide);
}

bool FlameAbility::CanRunWith(const PlayerAbility& running) const
{
    return running.GetKind() != AbilityKind::Charge;
}

void FlameAbility::Activate(const AbilityContext&)
{
    active = true;
    Actor* player = AbilityScene::FirstWithTag(PlayerTag);
    auto* animator = player != nullptr ? player->GetComponent<Kiv::AnimatorComponent>() : nullptr;
    if (animator != nullptr)
    {
        animator->SetBool(RunStop, false);
        const InheritedVelocity velocity = EffectVelocity(*player);
        Kiv::VFXManager* effects = Kiv::ServiceRegistry::Get<Kiv::VFXManager>();
        if (effect == nullptr && effects != nullptr)
        {
            // A model without the hand socket shows the flame at the player instead of failing.
            const CommonUtilities::Matrix4x4<float>& at = animator->GetSkeleton().sockets.contains(SocketKey)
                                                              ? animator->GetSocketTransform(Socket)
                                                              : player->transform;
            const Vec3 noOffset;
            effect = effects->Spawn(Effect, &at, &noOffset, true);
            if (effect != nullptr)
            {
                effect->SetInheritedVelocity(velocity);
            }
        }
    }
    AbilityScene::PlaySound(AttackSound);
}

void FlameAbility::Update(const AbilityContext& context, float deltaSeconds)
{
    remaining -= deltaSeconds;
    // The update that uses up the timer still runs the sweep below. The effect pointer is null by
    // then, so only the velocity update of the effect is skipped.
    if (remaining <= 0.0f)
    {
        Deactivate(context);
    }
    Actor* player = AbilityScene::FirstWithTag(PlayerTag);
    if (player == nullptr)
    {
        return;
    }
    ConeHitTest(*player);
    MatchEffectVelocity(*player);
}

void FlameAbility::Deactivate(const AbilityContext&)
{
    remaining = duration;
    active = false;
    // The pooled effect plays out on its own.
    effect = nullptr;
}

// Loads the hull on first use and holds it in cone, whose shared ownership keeps the returned
// pointer valid. A failed load leaves cone null, so the next sweep tries again.
const Kiv::ConvexMesh* FlameAbility::Cone()
{
    if (cone == nullptr)
    {
        Kiv::MeshLibrary* meshes = Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>();
        Kiv::GeometryLibrary* geometry = Kiv::ServiceRegistry::Get<Kiv::GeometryLibrary>();
        if (meshes == nullptr || geometry == nullptr)
        {
            return nullptr;
        }
        if (const std::shared_ptr<Mesh> mesh = meshes->GetMesh(ResolveAssetPath(ConeMesh).string()))
        {
            cone = geometry->GetConvexMesh(*mesh);
        }
    }
    return cone.get();
}

void FlameAbility::ConeHitTest(Actor& player)
{
    const Kiv::ConvexMesh* hull = Cone();
    if (hull == nullptr)
    {
        return;
    }
    const Vec3 position = AbilityScene::Position(player);
    const Vec3 forward = AbilityScene::Forward(player);
    Vec3 scale;
    Vec3 translation;
    CommonUtilities::Quaternion<float> rotation;
    // Only the rotation is used afterwards; the hull is swept at scale 1 whatever the actor's own
    // scale is.
    CommonUtilities::Matrix4x4<float>::Decompose(player.transform, scale, rotation, translation);
    SweepQuery sweep;
    // With the player at the origin facing (0, 0, 1), the sweep starts at (0, 100, 50) and travels
    // 1 unit, so the reach comes almost wholly from the offset and the cone's own size.
    sweep.origin = {position.x + forward.x * ConeAhead, position.y + ConeUp,
                    position.z + forward.z * ConeAhead};
    sweep.direction = forward;
    sweep.distance = ConeSweepLength;
    sweep.shapeKind = ConvexShape;
    sweep.convexMesh = hull;
    sweep.convexScale = 1.0f;
    sweep.rotation = rotation.Conjugate();
    sweep.ignore = &player;
    QueryHit hit;
    // One sweep yields one hit, so at most one actor is affected per update; others inside the
    // cone have to wait for later updates of the same burn.
    if (!sweep.Sweep(hit, StaticAndDynamic) || hit.actor == nullptr)
    {
        return;
    }
    // A defeated enemy ignores another kill, and a broken chest has left the queries.
    if (hit.actor->HasTag(EnemyTag))
    {
        if (auto* brain = hit.actor->GetComponent<AIBehaviourCore>())
        {
            const Vec3 direction = AbilityScene::Direction(position, AbilityScene::Position(*hit.actor));
            brain->Kill(true, direction.x, direction.y, direction.z, DefeatCause::Flame);
        }
    }
    else if (hit.actor->HasTag(ChestTag))
    {
        if (auto* chest = hit.actor->GetComponent<ChestComponent>())
        {
            chest->Break();
        }
    }
}

void FlameAbility::MatchEffectVelocity(Actor& player)
{
    auto* animator = player.GetComponent<Kiv::AnimatorComponent>();
    if (animator == nullptr)
    {
        return;
    }
    // Activate clears this flag once; clearing it on each update as well holds it down for the
    // whole burn, with or without an effect.
    animator->SetBool(RunStop, false);
    if (effect != nullptr)
    {
        effect->SetInheritedVelocity(EffectVelocity(player));
    }
}
