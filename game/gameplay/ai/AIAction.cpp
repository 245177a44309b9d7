/*
 * Carries out one frame of an enemy's face, attack or surprise request. Progress is kept in
 * request.state, so the same request must come back each frame: an attack goes through Started,
 * Turning, Striking, Recovering and Finished, a surprise through Started, Playing and Finished.
 * The returned bool tells RunEnemyFrame whether to skip the movement step. Turning and Recovering
 * share phaseTimer, which each sets back to zero when it completes.
 */
#include "game/gameplay/ai/AIAction.h"

#include <cstdint>

#include "engine/core/ServiceRegistry.h"
#include "engine/core/audio/Audio.h"
#include "engine/render/vfx/VFXManager.h"
#include "engine/world/Actor.h"
#include "engine/world/ActorArchetype.h"
#include "engine/world/physics/QueryActorFilter.h"
#include "engine/world/physics/QueryHit.h"
#include "engine/world/physics/SceneQueryFilter.h"
#include "engine/world/physics/SweepQuery.h"
#include "game/gameplay/ai/AIMovement.h"
#include "game/gameplay/player/PlayerStateComponent.h"

namespace
{
constexpr std::uint32_t AttackSound = 28;
constexpr float TurnSeconds = 1.0f;
constexpr float RecoverSeconds = 0.2f;
constexpr float SurpriseSeconds = 1.0f;
constexpr float StrikeRadius = 250.0f;
constexpr float StrikeDistance = 100.0f;
constexpr float StrikeHeight = 100.0f;
constexpr float StrikeTargetHeight = 101.0f;
}  // namespace

AIAction::AIAction(Actor* owner) : Component(owner) {}

AIAction::~AIAction() = default;

bool AIAction::Update(float deltaSeconds, AIRequest& request)
{
    // Both timers grow on every call, whatever the request; Attack may then set them back to zero
    // in the same frame.
    attackTimer += deltaSeconds;
    surpriseAccumulator += deltaSeconds;
    switch (request.kind)
    {
        case AIRequestKind::Face:
        {
            const auto own = owner->transform.GetPosition();
            // Using the enemy's own height for the look point keeps the direction level, so the
            // enemy turns without tilting up or down.
            owner->transform.LookAt({request.targetPoint.x, own.y, request.targetPoint.z});
            return true;
        }
        case AIRequestKind::Attack:
            return Attack(deltaSeconds, request);
        case AIRequestKind::Surprise:
            return Surprise(deltaSeconds, request);
        default:
            // Other kinds, such as Move, leave the frame to the movement step.
            return false;
    }
}

bool AIAction::Attack(float deltaSeconds, AIRequest& request)
{
    // Cleared on each attack frame, so the time toward a surprise only gathers outside attacks.
    surpriseAccumulator = 0.0f;
    switch (request.state)
    {
        case AIRequestState::Started:
            // Set after Update has added this frame's step, so the timer counts from exactly zero
            // at the attack's start.
            attackTimer = 0.0f;
            request.state = AIRequestState::Turning;
            if (auto* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
            {
                audio->PlayOneShot(AttackSound, &owner->transform);
            }
            return true;
        case AIRequestState::Turning:
            if (auto* movement = owner->GetComponent<AIMovement>();
                movement != nullptr && request.targetActor)
            {
                movement->FaceTowards(request.targetActor->transform.GetPosition());
            }
            // The timer runs even when there is no movement component or target to turn to. With
            // steps of 0.25 s it reaches 1.0 on the fourth frame, which is not yet above
            // TurnSeconds, so the fifth frame ends the phase and the strike comes one frame later.
            phaseTimer += deltaSeconds;
            if (phaseTimer > TurnSeconds)
            {
                phaseTimer = 0.0f;
                request.state = AIRequestState::Striking;
            }
            return true;
        case AIRequestState::Striking:
            Strike(request);
            // Moving on at once, hit or miss, limits each attack to a single strike.
            request.state = AIRequestState::Recovering;
            return true;
        case AIRequestState::Recovering:
            phaseTimer += deltaSeconds;
            if (phaseTimer > RecoverSeconds)
            {
                phaseTimer = 0.0f;
                request.state = AIRequestState::Finished;
            }
            // Recovery does not claim the frame, so movement runs again while the attack winds
            // down.
            return false;
        default:
            return false;
    }
}

void AIAction::Strike(const AIRequest& request) const
{
    const CommonUtilities::Vector3<float> up(0.0f, StrikeHeight, 0.0f);
    const CommonUtilities::Vector3<float> origin = owner->transform.GetPosition() + up;
    // The aim is raised one unit more than the origin, so even a target point at the enemy's own
    // position gives a direction of (0,1,0) instead of zero.
    const CommonUtilities::Vector3<float> aim =
        request.targetPoint + CommonUtilities::Vector3<float>(0.0f, StrikeTargetHeight, 0.0f);
    // The mask holds one bit, at the position of the Player archetype's value. The sweep keeps
    // only the filter's address, so the filter has to outlive the Sweep call.
    const QueryActorFilter filter{
        owner, static_cast<std::uint16_t>(1u << static_cast<unsigned>(ActorArchetype::Player))};
    SweepQuery sweep;
    sweep.origin = origin;
    sweep.direction = aim - origin;
    sweep.distance = StrikeDistance;
    sweep.shapeKind = 0;
    sweep.radius = StrikeRadius;
    sweep.ignore = &filter;
    sweep.filterMode = 1;
    QueryHit hit;
    // Damage needs the sweep to report the very actor the request targets; a hit on anything else
    // counts as a miss.
    if (!sweep.Sweep(hit, Kiv::QueryFlag::Dynamic) || hit.actor == nullptr ||
        hit.actor != request.targetActor)
    {
        return;
    }
    if (auto* state = hit.actor->GetComponent<PlayerStateComponent>())
    {
        state->TakeDamage(origin);
    }
}

// Each path returns false, so a surprise never holds back the movement step.
bool AIAction::Surprise(float deltaSeconds, AIRequest& request)
{
    switch (request.state)
    {
        case AIRequestState::Started:
        {
            request.state = AIRequestState::Playing;
            surpriseTimer = 0.0f;
            if (auto* effects = Kiv::ServiceRegistry::Get<Kiv::VFXManager>())
            {
                const CommonUtilities::Vector3<float> offset;
                effects->Spawn("LandDustVFX", &owner->transform, &offset, false);
            }
            return false;
        }
        case AIRequestState::Playing:
            // Counting starts on the frame after Started; with steps of 0.5 s the third Playing
            // frame reaches 1.5 and finishes.
            surpriseTimer += deltaSeconds;
            if (surpriseTimer > SurpriseSeconds)
            {
                surpriseTimer = 0.0f;
                request.state = AIRequestState::Finished;
            }
            return false;
        default:
            return false;
    }
}
