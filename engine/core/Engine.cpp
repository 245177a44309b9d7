#include "engine/core/Engine.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/assets/ModelImporter.h"
#include "engine/assets/animation/StateMachineLibrary.h"
#include "engine/core/Logging.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/audio/Audio.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/EngineEvents.h"
#include "engine/core/events/EngineInputEvents.h"
#include "engine/core/input/EventPump.h"
#include "engine/core/input/Input.h"
#include "engine/core/window/SDLWindow.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/RHIDevice.h"
#include "engine/render/rive/RiveContext.h"
#include "engine/render/video/VideoManager.h"
#include "engine/script/FrameLatentClock.h"
#include "engine/script/LatentResumeLink.h"
#include "engine/world/WorldAudioHooks.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/physics/PhysXMaterialLibrary.h"
#include "engine/world/physics/PhysicsInterface.h"

namespace Kiv
{
namespace
{
Engine* instance = nullptr;

constexpr std::uint8_t Released = 2;

constexpr std::array<std::string_view, GraphicsEngine::DebugRenderModeCount> DebugRenderModeCaptions = {
    "",
    "Albedo Texture",
    "Roughness Texture",
    "Metalness Texture",
    "Ambient Occlusion Texture",
    "Screen Space Ambient Occlusion",
    "Directional Shadow Map",
    "World Space Normals",
    "Tangent Space Normals",
    "Wireframe",
    "No Gamma or Color Correction",
};

// The render-mode key's x truncated to an integer; values beyond the integer range (or not numbers) are
// held at the range's ends instead of being converted out of range.
std::int32_t TruncateStep(float x)
{
    if (std::isnan(x))
    {
        return 0;
    }
    constexpr float lowest = static_cast<float>(std::numeric_limits<std::int32_t>::min());
    constexpr float highest = 2147483520.0f;  // the largest float below 2^31
    if (x <= lowest)
    {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (x >= highest)
    {
        return static_cast<std::int32_t>(highest);
    }
    return static_cast<std::int32_t>(x);
}
}  // namespace

Engine::Engine() : timer(std::make_unique<Timer>()) {}

Engine& Engine::GetInstance()
{
    if (instance == nullptr)
    {
        instance = new Engine();  // never destroyed: services and statics may reach it until exit
    }
    return *instance;
}

Timer* Engine::GetTimer()
{
    return instance != nullptr ? instance->timer.get() : nullptr;
}

void Engine::SetEnvironment(std::unique_ptr<Environment> newEnvironment)
{
    environment = std::move(newEnvironment);
}

std::string_view Engine::DebugRenderModeCaption(std::int32_t mode)
{
    if (mode < 0 || mode >= GraphicsEngine::DebugRenderModeCount)
    {
        return {};
    }
    return DebugRenderModeCaptions[static_cast<std::size_t>(mode)];
}

void Engine::CreatePhysics()
{
    // An already registered physics service (a test's, or the game's) is kept as it is.
    if (ServiceRegistry::Has<PhysicsInterface>())
    {
        return;
    }
    ServiceRegistry::Register(
        std::make_unique<PhysicsInterface>(PhysicsToleranceLength, PhysicsToleranceSpeed));
    ServiceRegistry::Register(std::make_unique<PhysXMaterialLibrary>());
    PhysicsInterface* physics = ServiceRegistry::Get<PhysicsInterface>();
    physics->Initialize();
    physics->CreateScene(DefaultPhysicsSceneName);
    physics->SetActiveScene(DefaultPhysicsSceneName);
}

bool Engine::Initialize(Internal::WM::WindowProcedure procedure, bool materialTracking)
{
    if (!InitializeAssetRoots())
    {
        return false;
    }
    if (!LevelLoader::Get().LoadLevelList())
    {
        return false;
    }
    if (!environment)
    {
        return false;
    }
    // Test runs only; a value that cannot be used throws, and start-up ends with the exception report.
    inputScript = InputScript::FromEnvironment();
    if (const char* fixed = std::getenv(FixedFrameTimeVariable))
    {
        fixedFrameTime = std::stof(fixed);
        if (!(fixedFrameTime > 0.0f))
        {
            throw std::invalid_argument(std::string(FixedFrameTimeVariable) + " must be above 0");
        }
        // Before any level, so that every script worker waits on it.
        latentClock = std::make_unique<FrameLatentClock>(LatentClock::Seconds(fixedFrameTime));
        LatentResumeLink::SetClock(latentClock.get());
    }
    InstallWorldAudioHooks();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0)
    {
        return false;
    }
    // The GL driver stays loaded until the process ends: unloading Mesa's rasteriser at SDL_Quit leaves
    // its last allocations unreachable, which the leak checker reports as ours.
    SDL_GL_LoadLibrary(nullptr);

    window = std::make_unique<Internal::WM::SDLWindow>();
    if (!window->Create(WindowWidth, WindowHeight, WindowTitle, procedure))
    {
        return false;
    }
    SDL_Window* nativeWindow = window->GetHandle();
    if (nativeWindow == nullptr)
    {
        return false;
    }

    ServiceRegistry::Register(std::make_unique<Input>());
    Input* input = ServiceRegistry::Get<Input>();
    if (!input->Initialize(nativeWindow))
    {
        return false;
    }
    input->SetRelativeMouseMode(true);

    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    ModelImporter::Initialize();

    if (!graphics.Initialize(nativeWindow, materialTracking))
    {
        return false;
    }
    commandList = std::make_unique<GraphicsCommandList>();
    if (!graphics.InitCommandList(CommandListName, *commandList))
    {
        return false;
    }

    // A mesh library registered before (a test's) stays; the defaults go into whichever is registered.
    ServiceRegistry::Register(std::make_unique<MeshLibrary>());
    ServiceRegistry::Get<MeshLibrary>()->LoadDefaults();
    // One empty state-machine library; a library registered earlier (by a test) stays.
    ServiceRegistry::Register(std::make_unique<StateMachineLibrary>());

    const GraphicsEngine::ClientSize clientSize = graphics.GetClientSize();
    ServiceRegistry::Register(std::make_unique<RiveContext>());
    RiveContext* rive = ServiceRegistry::Get<RiveContext>();
    RHIDevice* device = graphics.GetDevice();
    if (device == nullptr ||
        !rive->Initialize(device, device->GetImmediateContext(), clientSize.width, clientSize.height))
    {
        return false;
    }
    SubscribeResizeListener();

    CreatePhysics();
    ServiceRegistry::Register(std::make_unique<VideoManager>());

    if (!environment->Init())
    {
        return false;
    }
    SubscribeInputListeners();

    Event::Dispatch(Event::WindowResized{static_cast<std::int32_t>(clientSize.width),
                                         static_cast<std::int32_t>(clientSize.height)});
    window->Show();
    KIV_LOG_INFO("Engine started: window {}x{}", clientSize.width, clientSize.height);
    return true;
}

void Engine::SubscribeResizeListener()
{
    Event::Subscribe<Event::WindowResized>(
        [this](const Event::WindowResized& event)
        {
            resizePending = true;
            if (RiveContext* rive = ServiceRegistry::Get<RiveContext>())
            {
                rive->Resize(static_cast<std::uint32_t>(std::max(event.width, 0)),
                             static_cast<std::uint32_t>(std::max(event.height, 0)));
            }
        });
}

void Engine::SubscribeInputListeners()
{
    Event::Subscribe<EngineInputEvent::WindowFullscreenToggle>(
        [](const EngineInputEvent::WindowFullscreenToggle& event)
        {
            if (event.value.state == Released)
            {
                return;
            }
            GraphicsEngine::GetInstance().ToggleFullscreen();
        });
    Event::Subscribe<EngineInputEvent::WindowEscapeMouseCapture>(
        [](const EngineInputEvent::WindowEscapeMouseCapture& event)
        {
            if (event.value.state == Released)
            {
                return;
            }
            if (Input* input = ServiceRegistry::Get<Input>())
            {
                input->SetRelativeMouseMode(false);
            }
        });
    Event::Subscribe<EngineInputEvent::WindowClickMouseCapture>(
        [this](const EngineInputEvent::WindowClickMouseCapture& event)
        {
            if (event.value.state == Released || debugMouseVisible)
            {
                return;
            }
            if (Input* input = ServiceRegistry::Get<Input>())
            {
                input->SetRelativeMouseMode(true);
            }
        });
    Event::Subscribe<EngineInputEvent::DebugToggleRenderMode>(
        [](const EngineInputEvent::DebugToggleRenderMode& event)
        {
            if (event.value.state == Released)
            {
                return;
            }
            GraphicsEngine& graphics = GraphicsEngine::GetInstance();
            graphics.CycleDebugRenderMode(TruncateStep(event.value.x));
            graphics.SetDebugText(DebugRenderModeCaption(graphics.GetDebugRenderMode()));
        });
    Event::Subscribe<EngineInputEvent::DebugToggleMouseVisibility>(
        [this](const EngineInputEvent::DebugToggleMouseVisibility& event)
        {
            if (event.value.state == Released)
            {
                return;
            }
            if (Input* input = ServiceRegistry::Get<Input>())
            {
                input->SetRelativeMouseMode(false);
                debugMouseVisible = !debugMouseVisible;
            }
        });
}

int Engine::Run()
{
    isRunning = true;
    physicsClock = PhysicsStepClock();
    while (isRunning)
    {
        RunFrame();
    }
    KIV_LOG_INFO("Frame loop ended after {} frames", timer->GetFrameCount());
    return 0;
}

void Engine::RunFrame()
{
    if (quitRequested)
    {
        isRunning = false;
        // The level ends before the program does, however the quit came (the interface, a closed window, a
        // termination signal): its loader joined, its scene with its scripts' workers gone. Left running,
        // those workers would reach services that the exit destroys.
        if (environment)
        {
            environment->Quit();
        }
        // The GL context belongs to SDL: the renderer lets go of it before SDL shuts down.
        GraphicsEngine::GetInstance().Shutdown();
        SDL_Quit();
        return;
    }

    if (inputScript)
    {
        inputScript->Push(timer->GetFrameCount() + 1, SDL_GetWindowID(window->GetHandle()));
    }
    SDL_PumpEvents();
    PollEventsJoiningMotion([this](const SDL_Event& event) { HandleEvent(event); });

    if (fixedFrameTime > 0.0f)
    {
        timer->Advance(fixedFrameTime);
        // The script workers' time moves with the frame's; the waits it ends have handed their resumptions
        // to the main thread (run at the node-script manager's tick) before the frame goes on.
        latentClock->Advance();
    }
    else
    {
        timer->Update();
    }
    const float deltaSeconds = timer->GetDeltaTime();
    commandList->ReleaseRecorded();

    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    if (resizePending)
    {
        graphics.Resize();
        resizePending = false;
    }

    GraphicsEngine::ClientSize size = graphics.GetClientSize();
    if (size.width >= 1 && size.height >= 1)
    {
        if (RiveContext* rive = ServiceRegistry::Get<RiveContext>())
        {
            rive->BeginFrame(size.width, size.height);
        }
    }

    if (physicsClock.Advance(deltaSeconds))
    {
        PhysicsInterface* physics = ServiceRegistry::Get<PhysicsInterface>();
        if (physics != nullptr && environment->IsRunning())
        {
            physics->Step(PhysicsStepClock::StepSeconds);
        }
    }

    if (Input* input = ServiceRegistry::Get<Input>())
    {
        input->Update();
    }
    environment->Update(deltaSeconds);
    if (Audio* audio = ServiceRegistry::Get<Audio>())
    {
        audio->Update();
    }
    environment->Render(*commandList);

    commandList->Finish();
    graphics.ExecuteCommandList(*commandList);
    graphics.SetBackBufferRenderTarget();
    graphics.Present();

    size = graphics.GetClientSize();
    if (size.width >= 1 && size.height >= 1)
    {
        if (RiveContext* rive = ServiceRegistry::Get<RiveContext>())
        {
            rive->Flush();
        }
        graphics.ApplyWindowMode();
    }
}

void Engine::HandleEvent(const SDL_Event& event)
{
    Input* input = ServiceRegistry::Get<Input>();
    switch (event.type)
    {
        case SDL_QUIT:
            // The frame ends as usual; the next one ends the level and the loop.
            quitRequested = true;
            return;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_RESIZED)
            {
                Event::Dispatch(Event::WindowResized{event.window.data1, event.window.data2});
            }
            break;
        case SDL_DROPFILE:
            if (event.drop.file != nullptr)
            {
                const std::vector<std::filesystem::path> paths{std::filesystem::path(event.drop.file)};
                if (environment)
                {
                    environment->OnFilesDropped(paths);
                }
                if (input != nullptr)
                {
                    input->HandleEvent(event);
                }
                SDL_free(event.drop.file);  // SDL hands the name's ownership to whoever polled it
                return;
            }
            break;
        default:
            break;
    }
    if (input != nullptr)
    {
        input->HandleEvent(event);
    }
}

void Engine::OnResize(std::int32_t width, std::int32_t height)
{
    Event::Dispatch(Event::WindowResized{width, height});
}
}  // namespace Kiv
