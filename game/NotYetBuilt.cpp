#include "game/NotYetBuilt.h"

#include <atomic>
#include <utility>

#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/Event.h"
#include "engine/render/rive/DebugTextManager.h"
#include "engine/render/rive/RiveScene.h"
#include "game/Game.h"

namespace GameNotYetBuilt
{
namespace
{
std::atomic<GameplayCallRecorder> gameplayRecorder{nullptr};
}  // namespace

void CreateEffectManager() {}
void ResetEffects() {}
void UpdateEffects(float) {}

void CreateDialogueController() {}
void InitializeInputBindings() {}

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

// The interface flow is not built: the splash and interface scenes are loaded and drawn, the level requests
// and the new game are listened to, and the game starts paused on the menu backdrop with the splash showing;
// what binds the interface to the game (its properties, the splash's end, the pause, the HUD, the hidden
// cursor) is not there yet.
void Game::InitializeRive()
{
    interfaceVisible = true;
    splashScene = std::make_unique<Kiv::RiveScene>();
    splashScene->Load("Rive/splash.riv");
    splashScene->SetInputEnabled(false);
    interfaceScene = std::make_unique<Kiv::RiveScene>();
    interfaceScene->Load("Rive/qz_interface.riv");
    splashShowing = true;
    ignoreAnyKey = true;
    interfaceScene->SetInputEnabled(false);
    Subscribe<GameEvent::RequestBeginLoadLevel>(this, &Game::OnRequestBeginLoadLevel);
    Subscribe<GameEvent::StartGame>(this, &Game::OnStartGame);
    SetPaused(true);
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::DebugTextManager>());
    Kiv::ServiceRegistry::Get<Kiv::DebugTextManager>()->Initialize("Rive/debugtext.riv", "text");
}
