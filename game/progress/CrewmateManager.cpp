/*
 * Keeps a bit set of rescued crewmates for each level and derives a game-wide total and a progress
 * value from them. On a level load, RegisterLevelCrewmates gives pods and their crewmates shared
 * indices, and ApplyRescuedState then looks those indices up in the level's set, so it has to run
 * second. During play, AddRescued sets the bit, raises the total and dispatches the new progress.
 * The sets outlive the scenes, so a level's tag lists must keep their order between visits for an
 * index to mean the same crewmate.
 */
#include "game/progress/CrewmateManager.h"

#include <imgui.h>

#include <vector>

#include "engine/core/Logging.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/events/GameEvents.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/level/ComponentRecords.h"
#include "game/gameplay/DebugPanelRegistry.h"
#include "game/gameplay/objects/CrewmateComponent.h"
#include "game/gameplay/objects/CrewmatePodComponent.h"
#include "game/progress/TagList.h"

namespace Kiv
{
namespace
{
// The constructor and destructor must pass the same pair, since it is all Unregister gets to find
// the panel by.
const char* const CheatsCategory = "Cheats";
const char* const CheatsPanel = "cheats";
// From its second rescued crewmate on, this level shows its hidden platform.
const char* const PlatformLevel = "lv02";

// Activates the first actor of the tag list; a level without such an actor is left as it is.
void ShowHiddenPlatform(const Scene& scene)
{
    const std::vector<Actor*>& platforms = TagList(scene, "hiddenplatform");
    if (!platforms.empty() && platforms.front() != nullptr)
    {
        platforms.front()->SetActive(true);
    }
}
}  // namespace

CrewmateManager::CrewmateManager()
{
    DebugPanelRegistry::Register(CheatsCategory, CheatsPanel, [this] { DrawCheatsPanel(); });
}

CrewmateManager::~CrewmateManager()
{
    DebugPanelRegistry::Unregister(CheatsCategory, CheatsPanel);
}

void CrewmateManager::DrawCheatsPanel()
{
    if (ImGui::Button("Collect all crewmates"))
    {
        // The sets and the stored progress stay as they are until UpdateProgress or the next new
        // rescue recomputes the progress.
        rescuedTotal = CheatRescuedTotal;
    }
}

void CrewmateManager::PairPodsWithCrewmates(const std::string&, Scene* scene)
{
    if (scene == nullptr)
    {
        return;
    }
    const std::vector<Actor*>& pods = TagList(*scene, "crewmatepod");
    const std::vector<Actor*>& crewmates = TagList(*scene, "crewmate");
    // The loop reads both lists with the pod's position, so equal lengths also keep crewmates[i]
    // in range.
    if (pods.size() != crewmates.size())
    {
        return;
    }
    // Counts pairs, while i counts list places: if the second of three pods lacks its component,
    // places 0 and 2 get indices 0 and 1.
    std::uint16_t next = 0;
    for (std::size_t i = 0; i < pods.size(); ++i)
    {
        auto* pod = pods[i]->GetComponent<CrewmatePodComponent>();
        if (pod == nullptr)
        {
            continue;  // the crewmate at the same place in its list is passed over too
        }
        Actor& crewmateActor = *crewmates[i];
        pod->index = next;
        // The crewmate stands where its pod stands; its scale stays its own.
        crewmateActor.transform = pods[i]->transform;
        if (auto* crewmate = crewmateActor.GetComponent<CrewmateComponent>())
        {
            crewmate->index = next;
            crewmate->SetDialogue(pod->GetDialogue());
        }
        ++next;
    }
}

void CrewmateManager::RegisterLevelCrewmates(const std::string& levelName, Scene* scene)
{
    if (scene == nullptr)
    {
        return;
    }
    // Runs on every call, ahead of the countedLevels check, because ApplyRescuedState reads the
    // pod indices of the scene just given.
    PairPodsWithCrewmates(levelName, scene);
    // Indexing creates an empty set on a level's first visit, so the count below is 0 then.
    const std::bitset<MaxCrewmates>& mask = rescuedMasks[levelName];
    if (levelName == PlatformLevel && mask.count() >= 2)
    {
        ShowHiddenPlatform(*scene);
    }
    // The count is taken once per level name and kept until Reset.
    if (countedLevels.contains(levelName))
    {
        return;
    }
    std::uint16_t count = 0;
    for (Actor* pod : TagList(*scene, "crewmatepod"))
    {
        if (pod->GetComponent<CrewmatePodComponent>() != nullptr)
        {
            ++count;
        }
    }
    levelCrewmateCounts[levelName] = count;
    countedLevels.insert(levelName);
}

void CrewmateManager::ApplyRescuedState(const std::string& levelName, Scene* scene)
{
    // find, unlike indexing, adds no entry for a level that was never registered.
    const auto mask = rescuedMasks.find(levelName);
    if (scene == nullptr || mask == rescuedMasks.end())
    {
        return;
    }
    for (Actor* podActor : TagList(*scene, "crewmatepod"))
    {
        auto* pod = podActor->GetComponent<CrewmatePodComponent>();
        // A pod numbered beyond the set can never have been rescued.
        if (pod == nullptr || pod->index >= MaxCrewmates || !mask->second.test(pod->index))
        {
            continue;
        }
        // The state is set directly instead of through AddRescued, so restoring a pod neither
        // raises the total nor dispatches progress again.
        pod->opened = true;
        pod->breakSoundPlayed = true;
        pod->StopAmbience();

        podActor->RemoveComponent<MeshComponent>();
        MeshComponentRecord broken(
            {"Materials/LVHub/MI_Leaf_Deffered", "/Materials/LVHub/MI_PodOuter_Deffered"});
        broken.kind = StaticMeshKind;
        broken.mesh = "CM_Pod_Broken";
        broken.contentPath = "/Game/Models/Gameplay/SM_Pod_Broken.fbx";
        podActor->AddComponent<MeshComponent>(broken);

        // Matched by index and not by list place, because the two differ once a pod was passed
        // over in the pairing.
        for (Actor* crewmateActor : TagList(*scene, "crewmate"))
        {
            const auto* crewmate = crewmateActor->GetComponent<CrewmateComponent>();
            if (crewmate != nullptr && crewmate->index == pod->index)
            {
                crewmateActor->SetActive(false);  // it has already left
            }
        }
    }
}

void CrewmateManager::AddRescued(const std::string& levelName, std::uint16_t index)
{
    // Must come before the bit is tested: bitset::test throws for a position outside the set.
    if (index >= MaxCrewmates)
    {
        return;
    }
    std::bitset<MaxCrewmates>& mask = rescuedMasks[levelName];
    if (mask.test(index))
    {
        return;  // a crewmate is rescued once
    }
    mask.set(index);
    ++rescuedTotal;
    KIV_LOG_INFO("Crewmate {} rescued in {}: {} of the game's {}", index, levelName, rescuedTotal,
                 crewmateTotal);
    // Compares the game-wide total, so this fires for the first rescue of the game, not of each
    // level.
    if (rescuedTotal == 1)
    {
        Event::Dispatch(GameEvent::MoveShipCrewmate{});
    }
    // The count already includes the bit just set. Without a published scene nothing is shown now,
    // and RegisterLevelCrewmates makes the same check at the next load.
    if (levelName == PlatformLevel && mask.count() >= 2)
    {
        const auto* provider = ServiceRegistry::Get<SceneProvider>();
        if (provider != nullptr && provider->scene != nullptr)
        {
            ShowHiddenPlatform(*provider->scene);
        }
    }
    // Stored before the dispatch, so a listener that reads the field finds the value the event
    // carries.
    progress = ComputeProgress();
    Event::Dispatch(GameEvent::UpdateCrewmateProgress{progress});
}

unsigned CrewmateManager::GetRescuedCount(const std::string& levelName) const
{
    const auto mask = rescuedMasks.find(levelName);
    return mask != rescuedMasks.end() ? static_cast<unsigned>(mask->second.count()) : 0u;
}

int CrewmateManager::GetLevelCrewmateCount(const std::string& levelName) const
{
    const auto count = levelCrewmateCounts.find(levelName);
    return count != levelCrewmateCounts.end() ? count->second : 0;
}

float CrewmateManager::ComputeProgress() const
{
    // Not clamped: the cheat's total goes beyond 1. A game without crewmates reports none rather than
    // dividing by zero.
    if (crewmateTotal == 0)
    {
        return 0.0f;
    }
    // The casts avoid integer division: 3 of 12 gives 0.25, not 0.
    return static_cast<float>(rescuedTotal) / static_cast<float>(crewmateTotal);
}

void CrewmateManager::UpdateProgress()
{
    progress = ComputeProgress();
}

void CrewmateManager::Reset()
{
    rescuedMasks.clear();
    levelCrewmateCounts.clear();
    countedLevels.clear();
    rescuedTotal = 0;
    // The game has to write this total again after a reset; until then ComputeProgress returns 0.
    crewmateTotal = 0;
    progress = 0.0f;
    Event::Dispatch(GameEvent::UpdateCrewmateProgress{0.0f});
}
}  // namespace Kiv
