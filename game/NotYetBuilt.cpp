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

void CreateDialogueController() {}
void InitializeInputBindings() {}

const float* EnemyDeathTimer(Actor&)
{
    return nullptr;
}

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
