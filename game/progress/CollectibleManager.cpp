/*
 * Keeps the account of collectibles across levels and controls those hidden in enemies and chests.
 * Held actors are created inactive and entered in a table under their holder, and a release
 * spreads them in a ring and drops the entry. Loading a level numbers its collectibles by tag list
 * order, and those ids index the level's set of taken ones. The steps build on each other: held
 * actors must exist before the level is registered, ids before the collected state is applied, and
 * that state before emptied chests are hidden. A pickup updates the set, the totals and the
 * progress, then raises events for them.
 */
#include "game/progress/CollectibleManager.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/Logging.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/GameEvents.h"
#include "engine/core/events/RiveEvents.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/components/RigidBodyComponent.h"
#include "engine/world/level/ComponentRecords.h"
#include "game/gameplay/objects/Collectible.h"
#include "game/progress/TagList.h"

namespace Kiv
{
namespace
{
constexpr float TwoPi = 6.2831855f;
constexpr float TriggerRadius = 30.0f;

// Null both when no scene provider is registered and when the provider has no scene.
Scene* CurrentScene()
{
    const auto* provider = ServiceRegistry::Get<SceneProvider>();
    return provider != nullptr ? provider->scene : nullptr;
}

void HideWithoutCollision(Actor& actor)
{
    actor.SetActive(false);
    if (auto* body = actor.GetComponent<RigidBodyComponent>())
    {
        body->SetCollisionEnabled(false);
    }
}
}  // namespace

void CollectibleManager::CreateEnemyCollectibles()
{
    CreateHeldCollectibles("enemy", HeldPerEnemy, enemyDrops);
}

void CollectibleManager::CreateChestCollectibles()
{
    CreateHeldCollectibles("chest", HeldPerChest, chestContents);
}

// Old entries go even if there is no scene, so no pointer from an earlier one stays in the table.
// The table holds plain pointers to actors that are also added to the scene.
void CollectibleManager::CreateHeldCollectibles(const std::string& holderTag, int perHolder,
                                                ActorTable& table)
{
    table.clear();
    Scene* scene = CurrentScene();
    if (scene == nullptr)
    {
        return;
    }
    // A copy: the new actors join the scene's tag lists while the holders are walked.
    for (Actor* holder : scene->GetActorsWithTag(holderTag))
    {
        std::vector<Actor*>& held = table[holder];
        for (int i = 0; i < perHolder; ++i)
        {
            Actor* actor = CreateCollectibleActor();
            held.push_back(actor);
            scene->AddActor(actor);
        }
    }
}

// Builds an inactive collectible with a trigger sphere and a mesh. The caller receives a raw
// pointer that nothing owns yet and must pass it on, as CreateHeldCollectibles does to the scene.
Actor* CollectibleManager::CreateCollectibleActor()
{
    auto actor = std::make_unique<Actor>();
    actor->SetActive(false);
    actor->isStatic = false;
    actor->archetype = ActorArchetype::StaticMeshActor;
    actor->SetTags({"collectible"});
    actor->AddComponent<Collectible>();

    PhysXComponentRecord body;
    body.physicsMaterial = "PM_Default";
    body.boxSize = {0.0f, 0.0f, 0.0f};
    body.radius = TriggerRadius;
    body.halfHeight = 0.0f;
    body.density = 1.0f;
    body.useGravity = true;
    body.actorType = PhysXActorType::Trigger;
    body.geometryType = PhysXGeometryType::Sphere;
    auto* rigidBody = actor->AddComponent<RigidBodyComponent>();
    rigidBody->Init(&body);
    // It meets the trigger volumes it falls into: a kill volume takes it.
    rigidBody->SetReportsTriggers(true);
    // The body waits at the parking place until Release moves it to the ring.
    rigidBody->SetGlobalPosition({ParkingCoordinate, ParkingCoordinate, ParkingCoordinate});

    MeshComponentRecord mesh({"Materials/LV01/MI_Trim_01_Deffered"});
    mesh.kind = StaticMeshKind;
    mesh.mesh = "CM_Collectable_01";
    mesh.contentPath = "/Game/Models/Gameplay/SM_Collectable_01.fbx";
    actor->AddComponent<MeshComponent>(mesh);
    return actor.release();
}

// Ids follow the tag list's order, so a collected set matches a reloaded level only while that
// order stays the same.
void CollectibleManager::AssignCollectibleIds(Scene* scene)
{
    if (scene == nullptr)
    {
        return;
    }
    std::uint16_t next = 0;
    for (Actor* actor : TagList(*scene, "collectible"))
    {
        if (auto* collectible = actor->GetComponent<Collectible>())
        {
            collectible->id = next++;
        }
    }
    // Must come after the numbering: an unlock that is also tagged as a collectible has just
    // received an ordinary id, which is replaced here.
    RegisterGlideUnlock(scene);
}

void CollectibleManager::RegisterGlideUnlock(Scene* scene)
{
    if (scene == nullptr)
    {
        return;
    }
    // Just the first tagged actor is treated as the unlock.
    const std::vector<Actor*>& unlocks = TagList(*scene, "glideunlock");
    if (unlocks.empty() || unlocks.front() == nullptr)
    {
        return;
    }
    Actor& unlock = *unlocks.front();
    if (auto* collectible = unlock.GetComponent<Collectible>())
    {
        collectible->id = GlideUnlockId;
    }
    // The flag belongs to the whole game, so an unlock taken in one level is hidden in others too.
    if (glideUnlocked)
    {
        HideWithoutCollision(unlock);
    }
}

void CollectibleManager::RegisterLevelCollectibles(const std::string& levelName, Scene* scene)
{
    if (scene == nullptr)
    {
        return;
    }
    // Runs on every load, ahead of the early return below: ids live in the scene's components,
    // while the total is kept by level name and counted once.
    AssignCollectibleIds(scene);
    if (countedLevels.contains(levelName))
    {
        return;
    }
    std::uint16_t count = 0;
    for (Actor* actor : TagList(*scene, "collectible"))
    {
        // The glide unlock is left out here, just as GetCollectedScrapCount leaves it out of the
        // taken ones.
        if (actor->GetComponent<Collectible>() != nullptr && !actor->HasTag("glideunlock"))
        {
            ++count;
        }
    }
    levelTotals[levelName] = count;
    countedLevels.insert(levelName);
}

void CollectibleManager::ApplyCollectedState(const std::string& levelName, Scene* scene)
{
    const auto set = collectedSets.find(levelName);
    if (scene == nullptr || set == collectedSets.end())
    {
        return;
    }
    for (Actor* actor : TagList(*scene, "collectible"))
    {
        auto* collectible = actor->GetComponent<Collectible>();
        // The range check has to precede test, which throws for a position outside the bitset.
        if (collectible == nullptr || collectible->id >= IdCount || !set->second.test(collectible->id))
        {
            continue;
        }
        HideWithoutCollision(*actor);
        // AreChestCollectiblesTaken reads this flag, so HideEmptiedChests depends on it being set
        // first.
        collectible->collected = true;
    }
}

void CollectibleManager::HideEmptiedChests(const std::string&, Scene* scene)
{
    if (scene == nullptr)
    {
        return;
    }
    for (Actor* chest : TagList(*scene, "chest"))
    {
        if (AreChestCollectiblesTaken(chest))
        {
            HideWithoutCollision(*chest);
        }
    }
}

bool CollectibleManager::AreChestCollectiblesTaken(Actor* chest) const
{
    const auto entry = chestContents.find(chest);
    // Without the check for an empty list, all_of would return true and a chest that held nothing
    // would count as emptied.
    if (entry == chestContents.end() || entry->second.empty())
    {
        return false;
    }
    return std::all_of(entry->second.begin(), entry->second.end(),
                       [](Actor* held)
                       {
                           const auto* collectible = held->GetComponent<Collectible>();
                           return collectible != nullptr && collectible->collected;
                       });
}

unsigned CollectibleManager::GetCollectedCount(const std::string& levelName) const
{
    const auto set = collectedSets.find(levelName);
    return set != collectedSets.end() ? static_cast<unsigned>(set->second.count()) : 0u;
}

// Takes the glide unlock's bit out of the count: five bits set including the unlock give 4, while
// GetCollectedCount gives 5.
unsigned CollectibleManager::GetCollectedScrapCount(const std::string& levelName) const
{
    const auto set = collectedSets.find(levelName);
    if (set == collectedSets.end())
    {
        return 0u;
    }
    return static_cast<unsigned>(set->second.count()) - (set->second.test(GlideUnlockId) ? 1u : 0u);
}

int CollectibleManager::GetLevelTotal(const std::string& levelName) const
{
    const auto total = levelTotals.find(levelName);
    return total != levelTotals.end() ? total->second : 0;
}

void CollectibleManager::AddCollected(const std::string& levelName, std::uint16_t id)
{
    // Handled before the ordinary ids: the unlock is marked in the level's set but adds nothing to
    // the total or the progress and raises no event.
    if (id == GlideUnlockId)
    {
        glideUnlocked = true;
        collectedSets[levelName].set(GlideUnlockId);
        KIV_LOG_INFO("Glide unlocked in {}", levelName);
        return;
    }
    if (id >= IdCount)
    {
        return;
    }
    std::bitset<IdCount>& set = collectedSets[levelName];
    if (set.test(id))
    {
        return;  // a collectible counts once
    }
    set.set(id);
    ++collectedTotal;
    // Read after the bit is set, so the log and the event include this pickup.
    const unsigned scrap = GetCollectedScrapCount(levelName);
    KIV_LOG_INFO("Scrap collected in {}: {} of the level's {}, {} of the game's {}", levelName, scrap,
                 GetLevelTotal(levelName), collectedTotal, collectibleTotal);
    Event::Dispatch(RiveEvent::SetCollectedCollectibles{static_cast<std::uint16_t>(scrap)});
    progress = ComputeProgress();
    Event::Dispatch(GameEvent::UpdateCollectibleProgress{progress});
}

float CollectibleManager::ComputeProgress() const
{
    // Half of the game's collectibles fill the bar. A game without collectibles shows it full once any
    // is taken and empty before, rather than dividing by zero.
    if (collectibleTotal == 0)
    {
        return collectedTotal > 0 ? 1.0f : 0.0f;
    }
    // With 40 collectibles in the game, 10 taken give 10 / 20 = 0.5; from 20 on the result stays
    // at 1.
    return std::min(1.0f, static_cast<float>(collectedTotal) / (static_cast<float>(collectibleTotal) * 0.5f));
}

// Recomputes the stored value without raising the event that AddCollected sends.
void CollectibleManager::UpdateProgress()
{
    progress = ComputeProgress();
}

void CollectibleManager::ReleaseChestCollectibles(Actor* chest)
{
    Release(chestContents, chest);
}

void CollectibleManager::ReleaseEnemyCollectibles(Actor* enemy)
{
    Release(enemyDrops, enemy);
}

// Finds the manager through the registry, so a caller needs no reference to it; without a
// registered manager nothing is released.
void CollectibleManager::ReleaseRegisteredEnemyCollectibles(Actor& enemy)
{
    if (auto* manager = ServiceRegistry::Get<CollectibleManager>())
    {
        manager->ReleaseEnemyCollectibles(&enemy);
    }
}

void CollectibleManager::Release(ActorTable& table, Actor* holder)
{
    const auto entry = table.find(holder);
    // Looked up before the holder is dereferenced, so a holder without an entry is never touched.
    if (entry == table.end() || entry->second.empty())
    {
        return;
    }
    const CommonUtilities::Vector3<float> centre = holder->transform.GetPosition();
    const std::vector<Actor*>& held = entry->second;
    const float count = static_cast<float>(held.size());
    for (std::size_t i = 0; i < held.size(); ++i)
    {
        Actor& actor = *held[i];
        auto* collectible = actor.GetComponent<Collectible>();
        // A taken one keeps its slot empty: of four, the second taken leaves the others at 0, 180
        // and 270 degrees.
        if (collectible != nullptr && collectible->collected)
        {
            continue;
        }
        // A ring one unit above the holder, divided by every held collectible, taken or not.
        const float angle = static_cast<float>(i) * TwoPi / count;
        CommonUtilities::Vector3<float> place(centre.x + std::cos(angle) * ReleaseRadius, centre.y + 1.0f,
                                              centre.z + std::sin(angle) * ReleaseRadius);
        if (auto* body = actor.GetComponent<RigidBodyComponent>())
        {
            // With a body the place rises by a further ReleaseRadius, and the drop origin below
            // uses that raised place. Transform and body are set together so that both leave the
            // parking place.
            place.y += ReleaseRadius;
            actor.transform.SetPosition(place);
            body->SetGlobalPosition(place);
        }
        actor.SetActive(true);
        if (collectible != nullptr)
        {
            collectible->dropping = true;
            collectible->launchPending = true;
            collectible->SetDropOrigin(place, angle);
        }
    }
    // Each holder releases once, since a second call finds no entry. A released chest therefore no
    // longer counts as emptied in AreChestCollectiblesTaken.
    table.erase(entry);
}

// Clearing the tables forgets the held actors without destroying them. The event tells listeners
// to show an empty progress.
void CollectibleManager::Reset()
{
    collectibleTotal = 0;
    collectedTotal = 0;
    glideUnlocked = false;
    levelTotals.clear();
    countedLevels.clear();
    collectedSets.clear();
    enemyDrops.clear();
    chestContents.clear();
    Event::Dispatch(GameEvent::UpdateCollectibleProgress{0.0f});
}
}  // namespace Kiv
