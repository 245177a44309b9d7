#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/event/EventListener.h"
#include "engine/core/events/GameEvents.h"

class Scene;

namespace Kiv
{
// Remembers where the player restarts: per level the highest checkpoint reached, one restart transform for
// the level being played and one for the hub, which survives visits to other levels.
class CheckpointManager
{
public:
    using TransformRecord = GameEvent::ActorTransformRecord;
    static constexpr const char* HubLevel = "lvhub";

    // Follows the cut-scene placement a pod raises, until the manager is destroyed.
    CheckpointManager();
    ~CheckpointManager();
    CheckpointManager(const CheckpointManager&) = delete;
    CheckpointManager& operator=(const CheckpointManager&) = delete;

    // Entering a level other than the current one starts it from its beginning (the hub keeps its
    // checkpoint). The loader then calls SetCurrentLevel.
    void BeginLevel(const std::string& levelName);
    void SetCurrentLevel(const std::string& levelName);
    // Numbers the scene's "checkpoint" actors that have a checkpoint component 1, 2, 3, ... in list order.
    void RegisterCheckpoints(const std::string& levelName, Scene* scene);
    // 0 when no checkpoint of the level has been reached.
    std::uint16_t GetCheckpointIndex(const std::string& levelName) const;
    // In a level only a higher checkpoint moves the restart point; in the hub every one touched does.
    void SetCheckpoint(const std::string& levelName, std::uint16_t index, const TransformRecord& transform);
    TransformRecord GetCheckpointTransform() const { return currentTransform; }
    TransformRecord GetHubTransform() const { return hubTransform; }
    void SetCurrentTransform(const TransformRecord& transform) { currentTransform = transform; }
    void ClearCheckpoint(const std::string& levelName) { bestIndex.erase(levelName); }
    void Reset();

    std::unordered_map<std::string, std::uint16_t> bestIndex;
    TransformRecord currentTransform;
    TransformRecord hubTransform;
    std::string currentLevel;

private:
    void OnCinematicPlayerTransform(const GameEvent::CinematicPlayerTransform& event);

    std::shared_ptr<EventListener<GameEvent::CinematicPlayerTransform>> cinematicListener;
};
}  // namespace Kiv
