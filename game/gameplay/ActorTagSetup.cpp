/*
 * Turns a spawned actor's tags into components. ApplyActorTagRules walks a fixed if/else chain and
 * stops at the first tag the actor has; the player and enemy rows go through their own set-up
 * functions, which also create the character capsule, and the other rows add their components in
 * place. InstallGameplayHooks hands that function, the cloud layer accessors and the enemy frame
 * function to the level code as function pointers, so the engine side can call them without
 * including gameplay headers.
 */
#include "game/gameplay/ActorTagSetup.h"

#include <string>
#include <string_view>

#include "engine/world/Actor.h"
#include "engine/world/components/PhysXCharacterControllerComponent.h"
#include "engine/world/components/RigidBodyComponent.h"
#include "engine/world/level/ComponentRecords.h"
#include "engine/world/level/GameplayHooks.h"
#include "game/gameplay/ai/AIAction.h"
#include "game/gameplay/ai/AIAnimations.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/ai/AIEnemyFrame.h"
#include "game/gameplay/ai/AIMovement.h"
#include "game/gameplay/dialogue/DialogueTable.h"
#include "game/gameplay/objects/CheckpointComponent.h"
#include "game/gameplay/objects/ChestComponent.h"
#include "game/gameplay/objects/CloudCardComponent.h"
#include "game/gameplay/objects/Collectible.h"
#include "game/gameplay/objects/CraterComponent.h"
#include "game/gameplay/objects/CrewmateComponent.h"
#include "game/gameplay/objects/CrewmatePodComponent.h"
#include "game/gameplay/objects/CrewmateShipComponent.h"
#include "game/gameplay/objects/DeathzoneComponent.h"
#include "game/gameplay/objects/GlideCollectibleComponent.h"
#include "game/gameplay/objects/LevelTransitionComponent.h"
#include "game/gameplay/objects/ShipComponent.h"
#include "game/gameplay/objects/ShipUITrigger.h"
#include "game/gameplay/objects/SpikeComponent.h"
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"
#include "game/gameplay/player/PlayerAbilityComponent.h"
#include "game/gameplay/player/PlayerInputComponent.h"
#include "game/gameplay/player/PlayerMovementComponent.h"
#include "game/gameplay/player/PlayerStateComponent.h"

namespace
{
// Character capsules: radius, height, step offset, slope limit in degrees; the default material.
constexpr float PlayerRadius = 20.0f;
// Twice the player's radius; the height, step offset and slope limit below are shared by both.
constexpr float EnemyRadius = 40.0f;
constexpr float CapsuleHeight = 140.0f;
constexpr float StepOffset = 20.0f;
constexpr float SlopeLimitDegrees = 65.0f;

// Takes a controller that is already attached to an actor, so the player's derived controller and
// the enemies' plain one get their capsule in the same way; only the radius differs.
void CreateCapsule(PhysXCharacterControllerComponent& controller, float radius)
{
    controller.CreateController(radius, CapsuleHeight, StepOffset, SlopeLimitDegrees, true, "");
}

// A collectible's trigger sphere of radius 30 at the actor, reported through trigger events. It also meets
// the trigger volumes it enters, so that one falling into a kill volume is taken.
void AddCollectibleTrigger(Actor& actor)
{
    // Fields not set here keep the record's defaults. The record must be filled before
    // AddComponent, which receives it as the constructor argument.
    PhysXComponentRecord record;
    record.radius = 30.0f;
    record.actorType = PhysXActorType::Trigger;
    record.geometryType = PhysXGeometryType::Sphere;
    actor.AddComponent<RigidBodyComponent>(record)->SetReportsTriggers(true);
}

// The first of the actor's tags, in tag order, that begins with the prefix (and passes the test); null when
// there is none.
template <typename Accept>
const std::string* FirstTagWithPrefix(const Actor& actor, std::string_view prefix, Accept accept)
{
    // The result points at a tag instead of copying it, so use it before the actor's tags change.
    // The prefix stays part of the tag: a search for "lv" yields the whole "lv..." string.
    for (const std::string& tag : actor.GetTags())
    {
        if (tag.starts_with(prefix) && accept(tag))
        {
            return &tag;
        }
    }
    return nullptr;
}

// Adds all five player components before wiring them, because the ability component's Init takes
// pointers to the state, movement and input components. The input component is initialised first,
// so the ability component receives it ready.
void SetUpPlayer(Actor& actor)
{
    actor.archetype = ActorArchetype::Player;
    auto* state = actor.AddComponent<PlayerStateComponent>();
    auto* ability = actor.AddComponent<PlayerAbilityComponent>();
    auto* movement = actor.AddComponent<PlayerMovementComponent>();
    auto* controller = actor.AddComponent<PhysXPlayerControllerComponent>();
    auto* input = actor.AddComponent<PlayerInputComponent>();
    input->Init();
    ability->Init(state, movement, input);
    CreateCapsule(*controller, PlayerRadius);
    actor.isStatic = false;
}

// The values reach LoadBehaviourTree as plain numbers, so they must stay in step with the kinds it
// documents; Fleeing, for example, arrives there as 3.
enum class EnemyKind
{
    Attacking = 1,
    Static = 2,
    Fleeing = 3,
};

// Builds any of the three enemy kinds: a brain loaded for the kind, the animation and action
// components, and a capsule. A static enemy gets no AIMovement and is the only kind left flagged
// static; the others get movement and a cleared flag.
void SetUpEnemy(Actor& actor, EnemyKind kind)
{
    actor.archetype = ActorArchetype::Enemy;
    actor.AddComponent<AIBehaviourCore>()->LoadBehaviourTree(static_cast<std::int32_t>(kind));
    if (kind == EnemyKind::Static)
    {
        actor.AddComponent<AIAnimations>();
        actor.AddComponent<AIAction>();
    }
    else
    {
        actor.AddComponent<AIMovement>();
        actor.AddComponent<AIAction>();
        actor.AddComponent<AIAnimations>();
    }
    CreateCapsule(*actor.AddComponent<PhysXCharacterControllerComponent>(), EnemyRadius);
    actor.isStatic = kind == EnemyKind::Static;
}
}  // namespace

// The order of the tests is the priority: an actor tagged both "player" and "chest" becomes a
// player and gets no ChestComponent. Run it once per actor, since a second run would add the
// components again and, for some rows, move the actor again.
void ApplyActorTagRules(Actor& actor)
{
    if (actor.HasTag("player"))
    {
        SetUpPlayer(actor);
    }
    else if (actor.HasTag("attackingenemy"))
    {
        SetUpEnemy(actor, EnemyKind::Attacking);
    }
    else if (actor.HasTag("staticenemy"))
    {
        SetUpEnemy(actor, EnemyKind::Static);
    }
    else if (actor.HasTag("fleeingenemy"))
    {
        SetUpEnemy(actor, EnemyKind::Fleeing);
    }
    else if (actor.HasTag("collectible"))
    {
        actor.AddComponent<Collectible>();
        // The same trigger sphere serves the glide unlock below, so a change to
        // AddCollectibleTrigger affects both pickups.
        AddCollectibleTrigger(actor);
        actor.isStatic = false;
    }
    else if (actor.HasTag("glideunlock"))
    {
        actor.AddComponent<GlideCollectibleComponent>();
        AddCollectibleTrigger(actor);
        actor.isStatic = false;
    }
    else if (actor.HasTag("chest"))
    {
        actor.AddComponent<ChestComponent>();
        actor.isStatic = false;
    }
    else if (actor.HasTag("spike"))
    {
        actor.AddComponent<SpikeComponent>();
        actor.isStatic = false;
    }
    else if (actor.HasTag("checkpoint"))
    {
        // The static flag is left as the actor came, as it is for the shipuitrigger,
        // leveltransition and deathzone rows; the remaining rows set it.
        actor.AddComponent<CheckpointComponent>();
    }
    else if (actor.HasTag("crewmatepod"))
    {
        auto* pod = actor.AddComponent<CrewmatePodComponent>();
        // Another tag may also begin with "dg", so only one that names a known dialogue is
        // accepted. With none, SetDialogue is not called and the pod keeps its default dialogue.
        const std::string* id = FirstTagWithPrefix(
            actor, "dg", [](const std::string& tag) { return DialogueTable::Find(tag) != nullptr; });
        if (id != nullptr)
        {
            pod->SetDialogue(DialogueTable::Find(*id));
        }
        actor.isStatic = false;
    }
    else if (actor.HasTag("crewmateship"))
    {
        // The home pose has to be stored before the position is scaled below; afterwards the
        // authored place would no longer be in the transform.
        actor.AddComponent<CrewmateShipComponent>()->SetHomeTransform(actor.transform, actor.scale);
        // Far out of view until the game brings the crewmate back.
        actor.transform.SetPosition(actor.transform.GetPosition() * 10000.0f);
        actor.isStatic = false;
    }
    else if (actor.HasTag("crewmate"))
    {
        actor.AddComponent<CrewmateComponent>();
        actor.isStatic = false;
    }
    else if (actor.HasTag("shipuitrigger"))
    {
        actor.AddComponent<ShipUITrigger>();
    }
    else if (actor.HasTag("leveltransition"))
    {
        auto* exit = actor.AddComponent<LevelTransitionComponent>();
        // Any tag beginning with "lv" counts, without a check that such a level exists. If several
        // do, the first in tag order wins; if none does, the component keeps its own default
        // target.
        if (const std::string* level =
                FirstTagWithPrefix(actor, "lv", [](const std::string&) { return true; }))
        {
            exit->SetTargetLevel(*level);
        }
    }
    else if (actor.HasTag("deathzone"))
    {
        actor.AddComponent<DeathzoneComponent>();
    }
    else if (actor.HasTag("crater"))
    {
        actor.AddComponent<CraterComponent>();
        // The offset is added to the authored position, so craters keep their places relative to
        // one another.
        actor.transform.SetPosition(actor.transform.GetPosition() + CraterComponent::SpawnOffset);
        actor.isStatic = false;
    }
    else if (actor.HasTag("ship"))
    {
        actor.AddComponent<ShipComponent>()->Init();
        actor.isStatic = false;
    }
    else if (actor.HasTag("cloud"))
    {
        actor.AddComponent<CloudCardComponent>();
        actor.isStatic = false;
    }
}

namespace Kiv
{
// Both cloud hooks lead to the one table in CloudCardComponent, so what is set through the first
// is what the second returns.
void InstallGameplayHooks()
{
    GameplayHooks hooks;
    hooks.applyTagRules = &ApplyActorTagRules;
    hooks.setCloudLayers = &CloudCardComponent::SetCloudLayers;
    hooks.getCloudLayers = &CloudCardComponent::GetCloudLayers;
    hooks.updateEnemy = &RunEnemyFrame;
    SetGameplayHooks(hooks);
}
}  // namespace Kiv
