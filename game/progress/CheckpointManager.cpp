#include "game/progress/CheckpointManager.h"

#include "engine/core/Logging.h"
#include "engine/core/event/Event.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "game/gameplay/objects/CheckpointComponent.h"
#include "game/progress/TagList.h"

namespace Kiv
{
CheckpointManager::CheckpointManager()
{
    cinematicListener = Event::Subscribe<GameEvent::CinematicPlayerTransform>(
        [this](const GameEvent::CinematicPlayerTransform& event) { OnCinematicPlayerTransform(event); });
}

// The game's manager lives until the process ends; one destroyed earlier must not be reached any more.
CheckpointManager::~CheckpointManager()
{
    Event::Unsubscribe<GameEvent::CinematicPlayerTransform>(cinematicListener.get());
}

void CheckpointManager::BeginLevel(const std::string& levelName)
{
    if (levelName == currentLevel)
    {
        return;  // a reload keeps the level's checkpoint
    }
    if (levelName != HubLevel)
    {
        bestIndex.erase(levelName);
    }
}

void CheckpointManager::SetCurrentLevel(const std::string& levelName)
{
    currentLevel = levelName;
}

void CheckpointManager::RegisterCheckpoints(const std::string&, Scene* scene)
{
    if (scene == nullptr)
    {
        return;
    }
    std::uint16_t next = 1;
    for (Actor* actor : TagList(*scene, "checkpoint"))
    {
        if (auto* checkpoint = actor->GetComponent<CheckpointComponent>())
        {
            checkpoint->index = next++;
        }
    }
}

std::uint16_t CheckpointManager::GetCheckpointIndex(const std::string& levelName) const
{
    const auto entry = bestIndex.find(levelName);
    return entry != bestIndex.end() ? entry->second : 0;
}

void CheckpointManager::SetCheckpoint(const std::string& levelName, std::uint16_t index,
                                      const TransformRecord& transform)
{
    const bool hub = levelName == HubLevel;
    const auto [entry, added] = bestIndex.try_emplace(levelName, index);
    // The player stands in a checkpoint's trigger for a while and may leave and enter it again (a jump
    // leaves its top): the line tells when the level's checkpoint becomes this one, not every touch.
    bool reached = added;
    if (!added)
    {
        if (!hub && index <= entry->second)
        {
            return;
        }
        reached = entry->second != index;
        entry->second = index;
    }
    if (reached)
    {
        KIV_LOG_INFO("Checkpoint {} reached in {}", index, levelName);
    }
    currentTransform = transform;
    if (hub)
    {
        hubTransform = transform;
    }
}

void CheckpointManager::Reset()
{
    bestIndex.clear();
    currentTransform = TransformRecord{};
    hubTransform = TransformRecord{};
    currentLevel.clear();
}

void CheckpointManager::OnCinematicPlayerTransform(const GameEvent::CinematicPlayerTransform& event)
{
    if (currentLevel == HubLevel)
    {
        hubTransform = event.myTransform;
    }
    currentTransform = event.myTransform;
}
}  // namespace Kiv
