/*
 * Loads an enemy's behaviour tree by kind, ticks it while the enemy lives and takes over the
 * request once it is dead. Kill only marks the death and starts its effects; the next Update
 * switches the request to Die and begins counting deathTimer. The dead flag decides between the
 * two paths in Update and makes Kill's effects happen once. Load problems are reported and leave
 * the enemy with a reduced tree or none.
 */
#include "game/gameplay/ai/AIBehaviourCore.h"

#include <fmt/ranges.h>

#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/RefusedFiles.h"
#include "engine/core/Logging.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/audio/Audio.h"
#include "engine/render/vfx/VFXManager.h"
#include "engine/world/Actor.h"
#include "game/gameplay/ai/AIMovement.h"
#include "game/gameplay/ai/AITags.h"
#include "game/gameplay/ai/bt/BehaviourTree.h"

namespace
{
constexpr float KnockbackSpeed = 2500.0f;
constexpr float KnockbackLift = 1500.0f;
constexpr std::uint32_t DeathSound = 29;

// The enemy as the level's author places it: by its kind's tag.
const char* KindText(std::int32_t kind)
{
    switch (kind)
    {
        case 1:
            return "Attacking enemy";
        case 2:
            return "Static enemy";
        case 3:
            return "Fleeing enemy";
        default:
            return "Enemy";
    }
}

// Each text starts with a space because it is appended straight after "defeated"; an unnamed cause
// adds nothing. Kind 3 with Charge logs "Fleeing enemy defeated by the charge".
const char* CauseText(DefeatCause cause)
{
    switch (cause)
    {
        case DefeatCause::KillVolume:
            return " in a kill volume";
        case DefeatCause::Charge:
            return " by the charge";
        case DefeatCause::Flame:
            return " by the flame";
        default:
            return "";
    }
}
}  // namespace

AIBehaviourCore::AIBehaviourCore(Actor* owner)
    : Component(owner), tree(std::make_unique<BehaviourTree>(owner))
{
    // Until a request is written, the target point is the enemy's own position at construction.
    request.targetPoint = owner->transform.GetPosition();
    AITags::Get();
}

// Defined here because the header only forward-declares BehaviourTree, and unique_ptr needs the
// complete type to delete it.
AIBehaviourCore::~AIBehaviourCore() = default;

const char* AIBehaviourCore::TreeFile(std::int32_t kind)
{
    switch (kind)
    {
        case 1:
            return "BehaviourTree/AttackingEnemy.json";
        case 2:
            return "BehaviourTree/StaticEnemy.json";
        case 3:
            return "BehaviourTree/FleeingEnemy.json";
        default:
            return nullptr;
    }
}

void AIBehaviourCore::LoadBehaviourTree(std::int32_t kind)
{
    // Stored before the file lookup, so the kind is remembered even when it has no tree.
    behaviourKind = kind;
    const char* file = TreeFile(kind);
    if (file == nullptr)
    {
        return;
    }
    // Trees are loaded on the level-loading thread: an error escaping here would end the program, so a bad
    // file leaves this enemy without behaviour instead.
    const std::filesystem::path path = ResolveAssetPath(file);
    std::vector<std::string> skipped;
    try
    {
        tree->Load(path.string(), &skipped);
    }
    catch (const std::exception& error)
    {
        // Dropping the root ensures that a load which threw part-way leaves no partial tree to
        // tick.
        tree->root.reset();
        Kiv::RefusedFiles::Report("Behaviour tree", path, error.what(), "the enemy stays inert");
        return;
    }
    // Skipped nodes are not fatal: the rest of the tree stays in use and the report lists them in
    // one line.
    if (!skipped.empty())
    {
        Kiv::RefusedFiles::ReportPartial("Behaviour tree", path, fmt::format("{}", fmt::join(skipped, ", ")),
                                         "those nodes are left out");
    }
}

void AIBehaviourCore::Update(float deltaSeconds)
{
    if (!dead)
    {
        // Has to be set before Tick, so that the nodes work with this frame's step.
        tree->deltaTime = deltaSeconds;
        tree->Tick();
        return;
    }
    deathTimer += deltaSeconds;
    // The request is replaced only on the first dead frame; doing it each time would put its state
    // back to Started over and over. The replacement also drops the old target actor.
    if (request.kind != AIRequestKind::Die)
    {
        request = {AIRequestKind::Die, AIRequestState::Started, {}, nullptr, AIRequest::NoGiveUp};
    }
}

void AIBehaviourCore::Kill(bool knockback, float dx, float dy, float dz, DefeatCause cause)
{
    // A later call, even with another cause or direction, adds no second log line, push or sound.
    if (!dead)
    {
        KIV_LOG_INFO("{} defeated{}", KindText(behaviourKind), CauseText(cause));
        if (knockback)
        {
            if (auto* movement = owner->GetComponent<AIMovement>())
            {
                // The lift is added on top of the scaled direction, so a level push still throws
                // the enemy upward: (0,0,1) becomes (0,1500,2500).
                movement->knockback = {dx * KnockbackSpeed, dy * KnockbackSpeed + KnockbackLift,
                                       dz * KnockbackSpeed};
            }
        }
        if (auto* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
        {
            audio->PlayOneShot(DeathSound, &owner->transform);
            if (auto* effects = Kiv::ServiceRegistry::Get<Kiv::VFXManager>())
            {
                const CommonUtilities::Vector3<float> offset;
                effects->Spawn("LandDustVFX", &owner->transform, &offset, true);
            }
        }
    }
    dead = true;
}
