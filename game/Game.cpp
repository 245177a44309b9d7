#include "game/Game.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/animation/AnimatorComponent.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/Logging.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/audio/Audio.h"
#include "engine/core/event/Event.h"
#include "engine/core/input/Input.h"
#include "engine/core/input/InputScript.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/rive/DebugTextManager.h"
#include "engine/render/rive/RiveContext.h"
#include "engine/render/vfx/VFXManager.h"
#include "engine/render/video/VideoManager.h"
#include "engine/script/NodeScriptManager.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/TagQueryService.h"
#include "engine/world/TagRegistry.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/level/LevelManager.h"
#include "game/AnimationEventHandler.h"
#include "game/FinalStateReport.h"
#include "game/InputBindings.h"
#include "game/LevelHints.h"
#include "game/LoadGate.h"
#include "game/RivePassiveHandler.h"
#include "game/SoundEvents.h"
#include "game/gameplay/ActorTagSetup.h"
#include "game/gameplay/ai/AIEnemyFrame.h"
#include "game/gameplay/ai/AIRandom.h"
#include "game/gameplay/dialogue/DialogueController.h"
#include "game/gameplay/player/PlayerInputComponent.h"
#include "game/progress/CheckpointManager.h"
#include "game/progress/CollectibleManager.h"
#include "game/progress/CrewmateManager.h"

namespace
{
constexpr std::int32_t Released = 2;
constexpr std::int32_t Pressed = 1;

// Registers the new service unless one of its type is there, and answers the registered one.
template <typename T>
T* RegisterUnlessPresent(std::unique_ptr<T> service)
{
    Kiv::ServiceRegistry::Register(std::move(service));
    return Kiv::ServiceRegistry::Get<T>();
}
}  // namespace

Game::Game() : renderEntries(std::make_unique<RenderEntry[]>(MaxRenderEntries))
{
    frameCandidates.reserve(128);
    bakeCandidates.reserve(1024);
}

Game::~Game()
{
    EndSubscriptions();
    // The handler's listeners hold properties of the interface scene, which goes below.
    PassiveHandler::RivePassiveHandler::Shutdown();
    // A running load still reaches the services: it ends before the script manager goes.
    if (levelThread.joinable())
    {
        levelThread.join();
    }
    Kiv::ServiceRegistry::Remove<Kiv::NodeScriptManager>();
    running.exchange(false);
    scene.reset();
    splashScene.reset();
    interfaceScene.reset();
}

bool Game::Init()
{
    if (const char* frames = std::getenv(QuitAfterFramesVariable))
    {
        // std::stoull throws on text that is not a number: start-up then ends with the exception report.
        quitAfterFrames = std::stoull(frames);
    }
    if (const char* frames = std::getenv(ReportEveryFramesVariable))
    {
        reportEveryFrames = std::stoull(frames);
    }
    // A run with a fixed frame time is repeatable: the game's random choices start from a fixed seed too.
    if (Kiv::Engine::GetInstance().GetFixedFrameTime() > 0.0f)
    {
        AIRandom::UseFixedSeed(FixedRunSeed);
    }

    // 1-2: sound, effects.
    RegisterUnlessPresent(std::make_unique<Kiv::Audio>())->Init();
    RegisterUnlessPresent(std::make_unique<Kiv::VFXManager>())->LoadConfig();
    // 3-4: scripts, dialogue.
    RegisterUnlessPresent(std::make_unique<Kiv::NodeScriptManager>())->RegisterScriptTypes();
    // The level spawner's tag rules and the level visuals' cloud layers come from the gameplay layer.
    Kiv::InstallGameplayHooks();
    LoadGate::InstallFromEnvironment(&cancelLoading);
    RegisterUnlessPresent(std::make_unique<DialogueController>());
    // 5-6: input, sounds (which starts the music), frame events of animations.
    InitializeInputBindings();
    InitializeSoundEvents();
    RegisterUnlessPresent(std::make_unique<PassiveHandler::AnimationEventHandler>())->Subscribe();
    // 7: videos (the engine's video service).
    if (Kiv::VideoManager* videos = Kiv::ServiceRegistry::Get<Kiv::VideoManager>())
    {
        videos->AddVideo("Intro", ::ResolveAssetPath("Video/intro.mp4"));
        videos->AddVideo("Outro", ::ResolveAssetPath("Video/outro.mp4"));
    }
    // 8: listeners for the rest of the process.
    Subscribe<GameEvent::GameWon>(
        [](const GameEvent::GameWon&)
        {
            if (Kiv::VideoManager* videos = Kiv::ServiceRegistry::Get<Kiv::VideoManager>())
            {
                videos->Play("Outro");
            }
        });
    Subscribe<GameInputEvent::DebugToggleFreeCam>(this, &Game::OnDebugToggleFreeCam);
    Subscribe<GameInputEvent::TestAnimationSystem>(this, &Game::OnTestAnimationSystem);
    // 9: levels. "ovlevel" names a level file to start in; when it is one of the listed levels, it takes
    // that level's place in the list (its index decides the camera and the placement).
    Kiv::LevelManager* levels = RegisterUnlessPresent(std::make_unique<Kiv::LevelManager>());
    levels->Init();
    if (!CommandLine::Get("ovlevel").empty())
    {
        startedInLevel = true;
        const std::string name = levels->GetCurrentLevelName();
        const auto& names = LevelLoader::Get().GetLevelNames();
        const int index = Kiv::LevelManager::FindLevelIndex(name);
        if (static_cast<std::size_t>(index) < names.size() && names[static_cast<std::size_t>(index)] == name)
        {
            levels->SetLevelIndex(index);
        }
    }
    // 10-11: scene and tag services, progress.
    RegisterUnlessPresent(std::make_unique<Kiv::SceneProvider>());
    RegisterUnlessPresent(std::make_unique<Kiv::TagRegistry>());
    RegisterUnlessPresent(std::make_unique<Kiv::TagQueryService>());
    RegisterUnlessPresent(std::make_unique<Kiv::CollectibleManager>());
    Kiv::SetEnemyDropRelease(&Kiv::CollectibleManager::ReleaseRegisteredEnemyCollectibles);
    RegisterUnlessPresent(std::make_unique<Kiv::CheckpointManager>());
    RegisterUnlessPresent(std::make_unique<Kiv::CrewmateManager>());
    // 12-13: totals, mouse sensitivity for the next level.
    CountLevelTotals();
    Subscribe<GameEvent::UpdateMouseSensitivity>([this](const GameEvent::UpdateMouseSensitivity& event)
                                                 { mouseSensitivity = event.mySensitivity; });
    // Every rescue reports the progress: the one that finishes the level takes its hints down.
    Subscribe<GameEvent::UpdateCrewmateProgress>(
        [](const GameEvent::UpdateCrewmateProgress&)
        {
            if (const auto* levels = Kiv::ServiceRegistry::Get<Kiv::LevelManager>())
            {
                HideHintsOfFinishedLevel(levels->GetCurrentLevelName());
            }
        });
    // 14: interface.
    InitializeRive();
    if (startedInLevel)
    {
        // Looking at a level: no splash, no menus, the world runs.
        splashShowing = false;
        ignoreAnyKey = false;
        interfaceVisible = false;
        SetPaused(false);
    }
    // 15: the first level, on this thread.
    UnloadLevelPhysics({});
    ResetLevel();
    scene->Clear();
    const LevelLoadRequest first = TakeLoadRequest();
    LoadFirstLevel(first);
    // 16-18.
    activeCamera = cameraActor;
    Kiv::Audio* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>();
    if (audio != nullptr)
    {
        audio->SetListener(activeCamera);
        CommonUtilities::Matrix4x4<float> at;
        at.SetPosition({4500.0f, 850.0f, 1350.0f});
        audio->PlayOneShot(StartSoundId, &at);
    }
    Subscribe<Kiv::Event::WindowResized>(this, &Game::OnWindowResized);
    KIV_LOG_INFO("Game started in level {}", first.levelName);
    return true;
}

void Game::SetPaused(bool value)
{
    const bool resuming = paused && !value;
    paused = value;
    if (Kiv::Audio* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
    {
        audio->SetGlobalParameter("Lowpass", value ? 1.0f : 0.0f);
    }
    if (resuming)
    {
        ResumePlay();
    }
}

void Game::ResumePlay()
{
    // Play takes the mouse back as at its start: the pause freed it for the menu's cursor, and a mouse left
    // free would turn the camera only until the system's pointer reached the window's edge.
    if (Kiv::Input* input = Kiv::ServiceRegistry::Get<Kiv::Input>())
    {
        input->SetRelativeMouseMode(true);
    }
    // What was pressed in the menu was the menu's: the click on Resume (which the interface answers at its
    // next frame, after the player's input has taken the press) is no flame, nor a Space there a jump.
    if (IsRunning() && playerActor != nullptr)
    {
        if (auto* input = playerActor->GetComponent<PlayerInputComponent>())
        {
            input->ForgetPresses();
        }
    }
}

void Game::SetActiveCamera(Actor* actor)
{
    activeCamera = actor;
    if (scene)
    {
        for (Actor* tagged : scene->GetActorsWithTag("currentcamera"))
        {
            tagged->RemoveTag("currentcamera");
        }
    }
    if (actor != nullptr)
    {
        actor->AddTag("currentcamera");
    }
    if (Kiv::Audio* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
    {
        audio->SetListener(actor);
    }
}

void Game::OnWindowResized(const Kiv::Event::WindowResized& event) const
{
    if (interfaceScene)
    {
        interfaceScene->SetViewport(event.width, event.height);
    }
    if (splashScene)
    {
        splashScene->SetViewport(event.width, event.height);
    }
}

void Game::Update(float deltaSeconds)
{
    if (reportEveryFrames != 0 && Kiv::Engine::GetTimer() != nullptr &&
        Kiv::Engine::GetTimer()->GetFrameCount() % reportEveryFrames == 0)
    {
        const auto* levels = Kiv::ServiceRegistry::Get<Kiv::LevelManager>();
        KIV_LOG_INFO("{}", DescribeStateAtFrame(IsRunning() ? scene.get() : nullptr,
                                                levels != nullptr ? levels->GetCurrentLevelName() : "",
                                                Kiv::Engine::GetTimer()->GetFrameCount()));
    }
    if (quitAfterFrames != 0 && Kiv::Engine::GetTimer() != nullptr &&
        Kiv::Engine::GetTimer()->GetFrameCount() >= quitAfterFrames)
    {
        KIV_LOG_INFO("Quitting after {} frames", quitAfterFrames);
        if (std::getenv(Kiv::InputScript::Variable) != nullptr)
        {
            const auto* levels = Kiv::ServiceRegistry::Get<Kiv::LevelManager>();
            KIV_LOG_INFO("{}", DescribeFinalState(IsRunning() ? scene.get() : nullptr,
                                                  levels != nullptr ? levels->GetCurrentLevelName() : ""));
        }
        quitAfterFrames = 0;
        stopRequested = true;
    }

    const float worldDelta = std::min(deltaSeconds, MaxWorldStep);
    if (stopRequested)
    {
        Quit();
        return;
    }
    CompleteLoadIfDone();
    if (loadRequested)
    {
        StartLevelLoad();
    }
    if (IsRunning())
    {
        CompleteLoadIfDone();  // the load may have finished since the check above
    }
    // What waited for that load may have asked for another level already: the loaded one then never runs (the
    // level manager names the next level now), and the next update starts the new load.
    if (IsRunning() && !loadRequested)
    {
        if (!levelPrepared)
        {
            OnLevelLoaded();
        }
        if (!paused && !VideoPlaying())
        {
            if (cameraActor != nullptr)
            {
                cameraActor->Update(worldDelta);  // also updated with the scene below
            }
            scene->Update(worldDelta);
            if (auto* effects = Kiv::ServiceRegistry::Get<Kiv::VFXManager>())
            {
                effects->Update(worldDelta);
            }
            if (auto* scripts = Kiv::ServiceRegistry::Get<Kiv::NodeScriptManager>())
            {
                scripts->Tick(worldDelta);
            }
            if (auto* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
            {
                audio->UpdateListener();
            }
        }
    }
    Kiv::VideoManager* videos = Kiv::ServiceRegistry::Get<Kiv::VideoManager>();
    if (videos != nullptr)
    {
        videos->Update(worldDelta);
    }
    bool updateInterface = !VideoPlaying();
    if (!updateInterface && videos->GetCurrentName() == "Intro")
    {
        // The intro's first and last stretch show the interface's transitions.
        const float progress = videos->GetProgress();
        updateInterface = progress <= 0.05f || progress >= 0.98f;
    }
    if (updateInterface)
    {
        UpdateInterface(deltaSeconds);
    }
}

bool Game::VideoPlaying()
{
    const Kiv::VideoManager* videos = Kiv::ServiceRegistry::Get<Kiv::VideoManager>();
    return videos != nullptr && videos->GetState() == VideoState::Playing;
}

void Game::UpdateInterface(float deltaSeconds)
{
    // The level's world labels (its hints) go into the interface's frame first, so that the splash, the menus
    // and the HUD drawn after them cover them.
    auto* labels = Kiv::ServiceRegistry::Get<Kiv::DebugTextManager>();
    if (labels != nullptr && IsRunning())
    {
        if (!splashShowing)
        {
            labels->Update(deltaSeconds);
        }
        labels->Draw();
    }
    if (splashShowing)
    {
        if (splashScene)
        {
            splashScene->Update(deltaSeconds);
        }
        return;
    }
    ignoreAnyKey = false;
    if (interfaceScene)
    {
        interfaceScene->Update(deltaSeconds);
    }
    LogHudIfChanged();
}

void Game::Render(GraphicsCommandList& commandList)
{
    const Kiv::Timer* timer = Kiv::Engine::GetTimer();
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    const Kiv::RiveContext* context = Kiv::ServiceRegistry::Get<Kiv::RiveContext>();  // the engine's
    const bool showInterface = graphics.GetDebugRenderMode() == 0 && interfaceVisible;
    // The frame may lay the interface over its picture as it scales it up; the overlay below then draws
    // nothing.
    graphics.SetFrameInterface(showInterface && context != nullptr ? context->GetTexture() : nullptr);
    // Never in the first frame, nor before the level has had its first update (a load that finished during
    // this frame's update runs from the next one).
    if (timer != nullptr && timer->GetFrameCount() > 1 && IsRunning() && levelPrepared)
    {
        RenderScene(commandList);
    }
    if (showInterface)
    {
        graphics.RenderOverlay(commandList, context != nullptr ? context->GetTexture() : nullptr,
                               "Rive Interface");
    }
    if (Kiv::VideoManager* videos = Kiv::ServiceRegistry::Get<Kiv::VideoManager>())
    {
        videos->Render(commandList);  // last: a playing video covers everything
    }
}

void Game::OnDebugToggleFreeCam(const GameInputEvent::DebugToggleFreeCam& event)
{
    if (event.value.state == Released || !IsRunning())
    {
        return;
    }
    if (activeCamera != cameraActor)
    {
        SetActiveCamera(cameraActor);
    }
    else if (freeCameraActor != nullptr)
    {
        SetActiveCamera(freeCameraActor);
        if (cameraActor != nullptr)
        {
            freeCameraActor->transform = cameraActor->transform;
        }
    }
}

void Game::OnTestAnimationSystem(const GameInputEvent::TestAnimationSystem& event)
{
    if (event.value.state != Pressed || animationTestActor == nullptr)
    {
        return;
    }
    animationTestOn = !animationTestOn;
    if (auto* animator = animationTestActor->GetComponent<Kiv::AnimatorComponent>())
    {
        animator->SetFloat("MoveSpeed", animationTestOn ? 1.0f : 0.0f);
    }
}
