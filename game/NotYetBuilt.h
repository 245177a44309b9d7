#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"

class Actor;
class Component;
class GraphicsCommandList;
class Light;
class Scene;
struct RenderEntry;
struct RenderList;

// The one place where the game calls services and gameplay behaviour that are not built yet. Each entry
// moves to its owner when that lands; the README's "Not yet" section lists what is still here. The
// stand-ins answer as an empty service would (no effects, nothing collected, no checkpoint) and do
// nothing else.
namespace GameNotYetBuilt
{
// Effect manager: created with its pools, reset with each level, advanced with the world.
void CreateEffectManager();
void ResetEffects();
void UpdateEffects(float deltaSeconds);

// Progress managers: collectibles, checkpoints, crewmates.
void CreateProgressManagers();
void ResetProgressManagers();
void SetProgressTotals(std::uint16_t collectibles, std::uint16_t crewmates);
// Also reaches the gameplay-call recorder below: the first step of every level set-up that tests can hold.
void BeginLevelProgress(const std::string& levelName, Scene* scene);
std::uint16_t GetLevelCollectibleTotal(const std::string& levelName);
std::uint16_t GetCollectedCount();
std::uint16_t GetLevelCrewmateCount(const std::string& levelName);
std::uint16_t GetRescuedCount();
void RegisterCheckpoints(const std::string& levelName, Scene* scene);
std::uint16_t GetCheckpointIndex(const std::string& levelName);
bool IsGlideUnlocked();
CommonUtilities::Matrix4x4<float> GetHubTransform();
CommonUtilities::Matrix4x4<float> GetCheckpointTransform();
void SetCurrentTransform(const CommonUtilities::Matrix4x4<float>& transform);

// What the scene submission reads of parts still missing: an enemy's death timer (enemy brain), the visual
// effects' meshes and particles (effect manager), the sun's light, and the static shadow bake (renderer).
const float* EnemyDeathTimer(Actor& actor);
void AppendEffects(RenderList& list, const std::function<RenderEntry*()>& nextEntry);
Light* SunLight(Actor* sunLightActor);
void BakeShadows(const RenderList& list);

// Gameplay behaviour the level set-up configures: the player's glide ability and the craters. Until they
// exist the calls only reach the recorder below (tests).
struct GameplayCall
{
    std::string what;  // the operation, as "PlayerAbilityComponent::UnlockGlide"
    Component* target = nullptr;
    Actor* actor = nullptr;  // an actor argument, when the operation takes one
    std::vector<float> values;
};
using GameplayCallRecorder = void (*)(const GameplayCall& call);
void SetGameplayCallRecorder(GameplayCallRecorder recorder);
void Call(std::string what, Component* target, Actor* actor = nullptr, std::vector<float> values = {});
}  // namespace GameNotYetBuilt
