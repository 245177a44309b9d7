#include <SDL.h>

#include <chrono>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/RefusedFiles.h"
#include "engine/core/Engine.h"
#include "engine/core/Logging.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/audio/Audio.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/RiveEvents.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Light.h"
#include "engine/render/rive/DebugTextManager.h"
#include "engine/render/rive/RiveValues.h"
#include "engine/render/rive/RiveViewModelHandle.h"
#include "engine/render/vfx/VFXManager.h"
#include "engine/render/video/VideoManager.h"
#include "engine/script/NodeScriptManager.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/components/CameraComponent.h"
#include "engine/world/components/LightComponent.h"
#include "engine/world/components/PhysXCharacterControllerComponent.h"
#include "engine/world/components/RigidBodyComponent.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/level/LevelManager.h"
#include "engine/world/level/LoadCancel.h"
#include "engine/world/physics/GeometryLibrary.h"
#include "engine/world/physics/PhysicsInterface.h"
#include "game/Game.h"
#include "game/LevelHints.h"
#include "game/LevelTotals.h"
#include "game/gameplay/objects/CraterComponent.h"
#include "game/gameplay/player/PlayerAbility.h"
#include "game/gameplay/player/PlayerAbilityComponent.h"
#include "game/progress/CheckpointManager.h"
#include "game/progress/CollectibleManager.h"
#include "game/progress/CrewmateManager.h"

namespace
{
constexpr std::int32_t HubLevel = 1;
constexpr std::int32_t StartPage = 0;
constexpr std::int32_t LoadingPage = 2;

Kiv::LevelManager& Levels()
{
    return *Kiv::ServiceRegistry::Get<Kiv::LevelManager>();  // registered by Init before any level
}

template <typename T>
T* Service()
{
    return Kiv::ServiceRegistry::Get<T>();
}

// Puts the actor and its character controller's foot at the transform.
void MoveActorTo(Actor& actor, const CommonUtilities::Matrix4x4<float>& transform)
{
    actor.transform = transform;
    if (auto* controller = actor.GetComponent<PhysXCharacterControllerComponent>())
    {
        controller->SetFootPosition(transform.GetPosition());
    }
}

// The window system sent a quit (a closed window, a termination signal) that the next frame takes: the
// event stays queued for it.
bool WindowSystemQuitPending()
{
    SDL_PumpEvents();
    return SDL_HasEvent(SDL_QUIT) == SDL_TRUE;
}

template <typename Event>
void Raise(Game& game, Event event)
{
    game.PostToMainThread([event] { Kiv::Event::Dispatch(event); });
}

// "Loading level lvhub failed: <error>; files refused: Materials/M_Grass.json".
std::string DescribeLoadFailure(const std::string& levelName, std::string_view error)
{
    std::string text = "Loading level " + levelName + " failed: " + std::string(error);
    const std::vector<std::string> refused = Kiv::RefusedFiles::NamedSinceLevelLoad();
    for (std::size_t i = 0; i < refused.size(); ++i)
    {
        text += (i == 0 ? "; files refused: " : ", ") + refused[i];
    }
    return text;
}
}  // namespace

void Game::OnRequestBeginLoadLevel(const GameEvent::RequestBeginLoadLevel& event)
{
    // Selecting the level changes what a running load reads, so it waits for that load.
    WhenNoLoadInFlight(
        [this, event]
        {
            ChooseLevel(event.myTargetLevel);
            if (!event.myFromInterface)
            {
                placeAtEntrance = event.myPreviousLevel != GameEvent::NoLevel;
            }
            previousLevel = static_cast<std::uint32_t>(event.myPreviousLevel);
            RequestLevelLoad(event.myFromInterface);
        });
}

void Game::ChooseLevel(std::int32_t index)
{
    Kiv::RefusedFiles::BeginLevelLoad();
    levelChosen = true;
    Levels().SetLevelIndex(index);
}

void Game::RequestLevelLoad(bool fromInterface)
{
    loadRequested = true;
    if (Levels().GetCurrentLevelIndex() != 0)
    {
        if (interfaceScene && interfaceScene->GetViewModelHandle() != nullptr)
        {
            SetEnumIndex(interfaceScene->GetViewModelHandle()->GetProperty("currentPage"), LoadingPage);
        }
        loadFromInterface = fromInterface;
    }
}

void Game::OnStartGame(const GameEvent::StartGame&)
{
    WhenNoLoadInFlight(
        [this]
        {
            if (auto* collectibles = Service<Kiv::CollectibleManager>())
            {
                collectibles->Reset();
            }
            if (auto* checkpoints = Service<Kiv::CheckpointManager>())
            {
                checkpoints->Reset();
            }
            if (auto* crewmates = Service<Kiv::CrewmateManager>())
            {
                crewmates->Reset();
            }
            CountLevelTotals();
            Kiv::Event::Dispatch(GameEvent::SetShipUIVisibility{false});
            playIntroCinematic = true;
        });
}

void Game::CountLevelTotals()
{
    const LevelTotals totals =
        ::CountLevelTotals(::ResolveAssetPath("Levels/").string(), LevelLoader::Get().GetLevelNames());
    if (auto* collectibles = Service<Kiv::CollectibleManager>())
    {
        collectibles->collectibleTotal = totals.collectibles;
    }
    if (auto* crewmates = Service<Kiv::CrewmateManager>())
    {
        crewmates->crewmateTotal = totals.crewmates;
    }
}

void Game::WhenNoLoadInFlight(std::function<void()> action)
{
    if (!loadInFlight)
    {
        action();
        return;
    }
    afterLoad.push_back(std::move(action));
}

void Game::PostToMainThread(std::function<void()> action)
{
    std::lock_guard lock(loaderResultsMutex);
    loaderResults.push_back(std::move(action));
}

void Game::CompleteLoadIfDone()
{
    // The running flag is the loader's last write (and loaderFinished follows a failed load): once either
    // is seen, every result of the load has been posted.
    if (loadInFlight && (IsRunning() || loaderFinished.load()))
    {
        CompleteLoad();
        // A request that waited for the load goes elsewhere anyway.
        if (loadFailed && !loadRequested)
        {
            ReturnToStartMenu();
        }
    }
}

void Game::ReturnToStartMenu()
{
    const Kiv::LevelManager& levels = Levels();
    KIV_LOG_WARN("Level {} could not be loaded: back to the start menu", levels.GetCurrentLevelName());
    // The opening cinematic of a new game that could not start is not kept for a later load, and its intro
    // video does not go on over the start menu.
    playIntroCinematic = false;
    if (Kiv::VideoManager* videos = Kiv::ServiceRegistry::Get<Kiv::VideoManager>();
        videos != nullptr && videos->GetCurrentName() == "Intro")
    {
        videos->Stop();
    }
    if (interfaceScene && interfaceScene->GetViewModelHandle() != nullptr)
    {
        // The interface pauses the game and closes its overlays on its start page.
        SetEnumIndex(interfaceScene->GetViewModelHandle()->GetProperty("currentPage"), StartPage);
    }
    if (!interfaceVisible && interfaceScene)
    {
        interfaceVisible = true;  // a game started in a level shows no interface until now
        interfaceScene->SetInputEnabled(true);
    }
    if (levels.GetCurrentLevelIndex() != 0)
    {
        Kiv::Event::Dispatch(GameEvent::RequestBeginLoadLevel{0, GameEvent::NoLevel, false});
    }
}

void Game::LoadFirstLevel(const LevelLoadRequest& request)
{
    // The first level's load is part of the start: what start-up named (a compiled shader its pass over the
    // folder refused, a default texture) is not named again when this load meets it.
    loadInFlight = true;
    try
    {
        LoadLevel(request);
    }
    catch (const std::exception& error)
    {
        // Start-up ends with the exception report: it names what could not be read.
        throw std::runtime_error(DescribeLoadFailure(request.levelName, error.what()));
    }
    CompleteLoad();
}

void Game::CompleteLoad()
{
    std::vector<std::function<void()>> results;
    {
        std::lock_guard lock(loaderResultsMutex);
        results.swap(loaderResults);
    }
    for (const auto& result : results)
    {
        result();
    }
    loadInFlight = false;
    // What waited may request the next load, which then waits for the next update.
    std::vector<std::function<void()>> waiting;
    waiting.swap(afterLoad);
    for (const auto& action : waiting)
    {
        action();
    }
}

void Game::JoinLoader()
{
    if (levelThread.joinable())
    {
        levelThread.join();
    }
    if (loadInFlight)
    {
        CompleteLoad();
    }
}

void Game::StartLevelLoad()
{
    loadRequested = false;
    levelPrepared = false;
    JoinLoader();
    ResetLevel();
    scene->Clear();
    const LevelLoadRequest request = TakeLoadRequest();
    KIV_LOG_INFO("Loading level {}", request.levelName);
    // The naming began when the level was chosen, unless the load was asked for without a choice.
    if (!std::exchange(levelChosen, false))
    {
        Kiv::RefusedFiles::BeginLevelLoad();
    }
    loadInFlight = true;
    loadFailed = false;
    loaderFinished.store(false);
    // A thread that cannot start throws std::system_error; the entry point reports it.
    levelThread = std::thread([this, request] { RunLoader(request); });
    // With a fixed frame time (test runs) the frame waits for the level, so that a load takes the same
    // frames on a fast and on a slow machine and scripted input meets the level at the same moment.
    if (Kiv::Engine::GetInstance().GetFixedFrameTime() > 0.0f)
    {
        HoldFrameForLoad();
    }
}

void Game::HoldFrameForLoad()
{
    // A closed window is not kept waiting: the frame lets go of the load, and the next frame ends the
    // level, which stops the load at its next check.
    const Kiv::Engine& engine = Kiv::Engine::GetInstance();
    while (!loaderFinished.load())
    {
        if (engine.IsQuitRequested() || WindowSystemQuitPending())
        {
            return;
        }
        std::this_thread::sleep_for(LoadHoldPoll);
    }
    levelThread.join();
}

LevelLoadRequest Game::TakeLoadRequest()
{
    const Kiv::LevelManager& levels = Levels();
    LevelLoadRequest request;
    request.levelName = levels.GetCurrentLevelName();
    request.levelIndex = levels.GetCurrentLevelIndex();
    request.leavingLevelName = loadedLevelName;
    request.placeAtEntrance = placeAtEntrance;
    request.playIntroCinematic = playIntroCinematic;
    request.loadFromInterface = loadFromInterface;
    request.previousLevel = previousLevel;
    request.mouseSensitivity = mouseSensitivity;
    placeAtEntrance = false;  // one-shot; the cinematic is disarmed when the load has played it
    loadedLevelName = request.levelName;
    return request;
}

void Game::RunLoader(const LevelLoadRequest& request)
{
    try
    {
        LoadLevel(request);
    }
    catch (const std::exception& error)
    {
        KIV_LOG_ERROR("{}", DescribeLoadFailure(request.levelName, error.what()));
        loadFailed = true;
    }
    catch (...)
    {
        KIV_LOG_ERROR("{}", DescribeLoadFailure(request.levelName, "an unknown error"));
        loadFailed = true;
    }
    loaderFinished.store(true);
}

void Game::ResetLevel()
{
    if (auto* scripts = Kiv::ServiceRegistry::Get<Kiv::NodeScriptManager>())
    {
        scripts->Clear();
    }
    if (auto* labels = Kiv::ServiceRegistry::Get<Kiv::DebugTextManager>())
    {
        labels->Clear();
    }
    if (auto* effects = Kiv::ServiceRegistry::Get<Kiv::VFXManager>())
    {
        effects->ResetAll();
    }
    JoinLoader();
    running.exchange(false);
    // Nothing may keep pointing into the scene that goes now.
    if (auto* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
    {
        audio->SetListener(nullptr);
    }
    cameraActor = nullptr;
    activeCamera = nullptr;
    sunLightActor = nullptr;
    playerActor = nullptr;
    scene.reset();
    scene.reset(new Scene());
    if (auto* provider = Kiv::ServiceRegistry::Get<Kiv::SceneProvider>())
    {
        provider->scene = scene.get();
    }
}

void Game::UnloadLevelPhysics(const std::string& leavingLevelName)
{
    auto* physics = Kiv::ServiceRegistry::Get<Kiv::PhysicsInterface>();
    if (physics == nullptr || !Kiv::ServiceRegistry::Has<Kiv::LevelManager>())
    {
        return;
    }
    // Cached collision meshes are shared with the bodies that use them: clearing frees none of those. The
    // bodies' own cache goes too, or every level visited would keep its cooked meshes to the end.
    RigidBodyComponent::GetMeshCache().Clear();
    if (auto* geometry = Kiv::ServiceRegistry::Get<Kiv::GeometryLibrary>())
    {
        geometry->Clear();
    }
    // The scene of the level being left goes (not the one about to load, which would leave the old
    // level's bodies in a scene nothing steps or frees).
    if (!leavingLevelName.empty())
    {
        physics->DestroyScene(leavingLevelName);
    }
}

void Game::LoadLevel(const LevelLoadRequest& request)
{
    const std::string& levelName = request.levelName;
    // 1-2: physics scene, level file, actors, navigation.
    if (auto* physics = Kiv::ServiceRegistry::Get<Kiv::PhysicsInterface>())
    {
        UnloadLevelPhysics(request.leavingLevelName);
        physics->CreateScene(levelName);
        physics->SetActiveScene(levelName);
    }
    Levels().LoadCurrentLevel(scene.get(), &cancelLoading);
    if (Kiv::IsLoadCancelled(&cancelLoading))
    {
        // The game is closing: what was spawned goes with the scene, and the level never runs.
        KIV_LOG_INFO("Loading level {} stopped: the game is closing", levelName);
        return;
    }

    // 3-7: progress of the level, and the interface's counters.
    auto* checkpoints = Service<Kiv::CheckpointManager>();
    auto* collectibles = Service<Kiv::CollectibleManager>();
    auto* crewmates = Service<Kiv::CrewmateManager>();
    if (checkpoints != nullptr)
    {
        checkpoints->BeginLevel(levelName);
        checkpoints->SetCurrentLevel(levelName);
    }
    if (collectibles != nullptr)
    {
        collectibles->CreateEnemyCollectibles();
        collectibles->CreateChestCollectibles();
    }
    if (crewmates != nullptr)
    {
        crewmates->RegisterLevelCrewmates(levelName, scene.get());
        crewmates->ApplyRescuedState(levelName, scene.get());
        HideHintsOfFinishedLevel(levelName);
    }
    if (collectibles != nullptr)
    {
        collectibles->RegisterLevelCollectibles(levelName, scene.get());
        collectibles->ApplyCollectedState(levelName, scene.get());
        collectibles->HideEmptiedChests(levelName, scene.get());
    }
    const auto count = [](auto value) { return static_cast<std::uint16_t>(value); };
    Raise(*this, RiveEvent::SetTotalCollectibles{
                     count(collectibles != nullptr ? collectibles->GetLevelTotal(levelName) : 0)});
    Raise(*this, RiveEvent::SetCollectedCollectibles{
                     count(collectibles != nullptr ? collectibles->GetCollectedScrapCount(levelName) : 0u)});
    Raise(*this, RiveEvent::SetTotalCrewmates{
                     count(crewmates != nullptr ? crewmates->GetLevelCrewmateCount(levelName) : 0)});
    Raise(*this, RiveEvent::SetCollectedCrewmates{
                     count(crewmates != nullptr ? crewmates->GetRescuedCount(levelName) : 0u)});

    // 8-10: the player, checkpoints, the glide unlock.
    const std::vector<Actor*>* players = scene->FindTagList("player");
    playerActor = players != nullptr && !players->empty() ? players->front() : nullptr;
    std::uint16_t checkpointIndex = 0;
    if (checkpoints != nullptr)
    {
        checkpoints->RegisterCheckpoints(levelName, scene.get());
        checkpointIndex = checkpoints->GetCheckpointIndex(levelName);
    }
    auto* abilities = playerActor != nullptr ? playerActor->GetComponent<PlayerAbilityComponent>() : nullptr;
    if (collectibles != nullptr && collectibles->glideUnlocked && abilities != nullptr)
    {
        for (PlayerAbility* ability : abilities->GetAbilities())
        {
            if (ability->GetKind() == AbilityKind::Glide)
            {
                ability->SetUnlocked(true);
            }
        }
    }

    // 11: the camera actor, owned by the scene.
    auto* camera = new Actor();
    camera->AddTag("camera");
    camera->AddTag("currentcamera");
    camera->isStatic = false;
    scene->AddActor(camera);
    scene->AddActorToTag("camera", camera);
    cameraActor = camera;
    const GraphicsEngine::ClientSize size = GraphicsEngine::GetInstance().GetClientSize();
    camera->EmplaceComponent<CameraComponent>(CameraFieldOfView, CameraNear, CameraFar, size.width,
                                              size.height);

    // 12-15: start placement, camera rig, active camera, craters.
    PlacePlayer(request, checkpointIndex);
    BuildCameraRig(request);
    SetActiveCamera(cameraActor);
    if (!request.loadFromInterface)
    {
        for (Actor* crater : scene->GetActorsWithTag("crater"))
        {
            MoveCraterIntoPlace(*crater);
        }
    }

    // 16: the sun.
    SelectSunLight();

    // 17 and what follows it: delivered on the main thread before the level's first frame.
    Raise(*this, GameEvent::LoadLevelComplete{});
    Raise(*this, GameEvent::SetShipUIVisibility{false});
    PostToMainThread(
        []
        {
            if (auto* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
            {
                audio->SetGlobalParameter("VolOverride", 1.0f);
            }
        });
    if (request.levelIndex == 0)
    {
        scene->Update(MenuSettleStep);
    }

    // The running flag is the last write: from here on the main thread owns the level.
    running.exchange(true);
}

const char* Game::EntranceTag(std::int32_t levelIndex, std::uint32_t previousLevel)
{
    if (levelIndex != HubLevel)
    {
        return "levelstart";
    }
    switch (previousLevel)
    {
        case 2:
            return "hubportal1";
        case 3:
            return "hubportal2";
        case 4:
            return "hubportal3";
        default:
            return nullptr;
    }
}

void Game::PlacePlayer(const LevelLoadRequest& request, std::uint16_t checkpointIndex)
{
    if (playerActor == nullptr)
    {
        return;
    }
    auto* checkpoints = Service<Kiv::CheckpointManager>();
    if (request.placeAtEntrance)
    {
        if (const char* tag = EntranceTag(request.levelIndex, request.previousLevel))
        {
            const std::vector<Actor*>* entrances = scene->FindTagList(tag);
            if (entrances != nullptr && !entrances->empty())
            {
                MoveActorTo(*playerActor, entrances->front()->transform);
            }
        }
        // Until a checkpoint of this level is reached a fall returns the player to where the level was
        // entered, not to the restart point of the level left behind (the hub's own restart point stays).
        if (checkpoints != nullptr)
        {
            RecordPlayerAsRestart(*checkpoints);
        }
    }
    else if (checkpoints == nullptr)
    {
        return;
    }
    else if (checkpointIndex != 0)
    {
        // The player takes the restart point's matrix; its own scale stays.
        MoveActorTo(*playerActor, request.levelIndex == HubLevel
                                      ? checkpoints->GetHubTransform().myMatrix
                                      : checkpoints->GetCheckpointTransform().myMatrix);
    }
    else
    {
        RecordPlayerAsRestart(*checkpoints);
    }
}

void Game::RecordPlayerAsRestart(Kiv::CheckpointManager& checkpoints) const
{
    Kiv::CheckpointManager::TransformRecord placed;
    placed.myMatrix = playerActor->transform;
    placed.myScale[0] = playerActor->scale.x;
    placed.myScale[1] = playerActor->scale.y;
    placed.myScale[2] = playerActor->scale.z;
    checkpoints.SetCurrentTransform(placed);
}

void Game::SelectSunLight()
{
    // The first light of the level, in scene order, that is directional; it keeps its place behind the
    // player so that the player's surroundings stay inside its shadow map.
    sunLightActor = nullptr;
    for (Actor* actor : scene->GetActors())
    {
        LightComponent* light = actor->GetComponent<LightComponent>();
        const Light* placed = light != nullptr ? light->UpdateLight() : nullptr;
        if (placed != nullptr && placed->GetType() == LightType::Directional)
        {
            sunLightActor = actor;
            if (playerActor != nullptr)
            {
                light->SetFollowActor(playerActor, SunDistance);
            }
            scene->Update(0.0f);
            return;
        }
    }
}

void Game::MoveCraterIntoPlace(Actor& crater)
{
    if (auto* component = crater.GetComponent<CraterComponent>())
    {
        component->MoveIntoPlace();
    }
}
