#include "game/NotYetBuilt.h"

#include <atomic>
#include <utility>

namespace GameNotYetBuilt
{
namespace
{
std::atomic<GameplayCallRecorder> gameplayRecorder{nullptr};
}  // namespace

void CreateEffectManager() {}
void ResetEffects() {}
void UpdateEffects(float) {}

void CreateProgressManagers() {}
void ResetProgressManagers() {}
void SetProgressTotals(std::uint16_t, std::uint16_t) {}
void BeginLevelProgress(const std::string& levelName, Scene*)
{
    Call("CheckpointManager::BeginLevel " + levelName, nullptr);
}
std::uint16_t GetLevelCollectibleTotal(const std::string&)
{
    return 0;
}
std::uint16_t GetCollectedCount()
{
    return 0;
}
std::uint16_t GetLevelCrewmateCount(const std::string&)
{
    return 0;
}
std::uint16_t GetRescuedCount()
{
    return 0;
}
void RegisterCheckpoints(const std::string&, Scene*) {}
std::uint16_t GetCheckpointIndex(const std::string&)
{
    return 0;
}
bool IsGlideUnlocked()
{
    return false;
}
CommonUtilities::Matrix4x4<float> GetHubTransform()
{
    return {};
}
CommonUtilities::Matrix4x4<float> GetCheckpointTransform()
{
    return {};
}
void SetCurrentTransform(const CommonUtilities::Matrix4x4<float>&) {}

const float* EnemyDeathTimer(Actor&)
{
    return nullptr;
}
void AppendEffects(RenderList&, const std::function<RenderEntry*()>&) {}
Light* SunLight(Actor*)
{
    return nullptr;
}
void BakeShadows(const RenderList&) {}

void SetGameplayCallRecorder(GameplayCallRecorder recorder)
{
    gameplayRecorder.store(recorder);
}

void Call(std::string what, Component* target, Actor* actor, std::vector<float> values)
{
    if (const GameplayCallRecorder recorder = gameplayRecorder.load())
    {
        recorder(GameplayCall{std::move(what), target, actor, std::move(values)});
    }
}
}  // namespace GameNotYetBuilt
