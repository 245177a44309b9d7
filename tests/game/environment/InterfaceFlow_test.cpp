// The game's screen flow with the interface file, driven by synthetic input through the input service: the
// splash, the start menu, a new game through the intro into the hub, the pause, a level change, the won
// game through the outro and the end page back to the start menu, and quitting. Each step is checked on
// view-model values, the game's state and the events raised.
#include <SDL.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "GameTestSupport.h"
#include "engine/core/Engine.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/Event.h"
#include "engine/core/event/SafeListener.h"
#include "engine/core/events/EngineEvents.h"
#include "engine/core/events/GameEvents.h"
#include "engine/core/events/RiveEvents.h"
#include "engine/core/input/Input.h"
#include "engine/core/window/SDLWindow.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/rive/RiveScene.h"
#include "engine/render/rive/RiveValues.h"
#include "engine/render/rive/RiveViewModelHandle.h"
#include "engine/render/video/VideoManager.h"
#include "engine/world/level/LevelManager.h"
#include "game/Game.h"
#include "game/gameplay/camera/CameraControllerComponent.h"
#include "game/gameplay/player/PlayerStateComponent.h"
#include "platform/vui/ArtboardInstance.h"
#include "tests/engine/core/SdlTestSupport.h"

namespace
{
constexpr int WindowWidth = 640;
constexpr int WindowHeight = 360;
// The interface's artboard is 800 x 450, stretched over the window.
constexpr float ArtboardToWindow = 640.0f / 800.0f;
constexpr std::uint32_t InitialPage = 0, InGamePage = 1, LoadingPage = 2, EndPage = 4;

// The events of the flow, in order.
class FlowEvents : public Kiv::SafeListener
{
public:
    std::vector<GameEvent::RequestBeginLoadLevel> requests;
    std::vector<std::string> videos;  // "<name> <status>"
    int startGames = 0;
    int loadsCompleted = 0;
    std::vector<bool> pauses;

    FlowEvents()
    {
        Subscribe<GameEvent::RequestBeginLoadLevel>([this](const GameEvent::RequestBeginLoadLevel& e)
                                                    { requests.push_back(e); });
        Subscribe<Kiv::Event::VideoStatusEvent>(
            [this](const Kiv::Event::VideoStatusEvent& e)
            { videos.push_back(e.videoName + " " + std::to_string(e.status)); });
        Subscribe<GameEvent::StartGame>([this](const GameEvent::StartGame&) { ++startGames; });
        Subscribe<GameEvent::LoadLevelComplete>([this](const GameEvent::LoadLevelComplete&)
                                                { ++loadsCompleted; });
        Subscribe<RiveEvent::RSetPause>([this](const RiveEvent::RSetPause& e)
                                        { pauses.push_back(e.myValue); });
    }
};

SDL_Event Key(bool down, SDL_Scancode scancode)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.scancode = scancode;
    return event;
}

class InterfaceFlow : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        StartSdlVideoForTests();
        window = new Kiv::Internal::WM::SDLWindow();
        ASSERT_TRUE(window->Create(WindowWidth, WindowHeight, "Interface flow test", nullptr));
    }
    static void TearDownTestSuite()
    {
        delete window;
        window = nullptr;
    }

    InterfaceFlow()
    {
        services.RegisterRecordingAudio();
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::Input>());
        input = Kiv::ServiceRegistry::Get<Kiv::Input>();
        EXPECT_TRUE(input->Initialize(window->GetHandle()));
    }

    void StartGame()
    {
        game = std::make_unique<Game>();
        ASSERT_TRUE(game->Init());
        Kiv::Event::Dispatch(Kiv::Event::WindowResized{WindowWidth, WindowHeight});
        interface = game->interfaceScene->GetViewModelHandle();
        ASSERT_NE(interface, nullptr);
    }

    // One frame: the input events, the input service's composition, the game's update.
    void Frame(const std::vector<SDL_Event>& events = {}, float seconds = 1.0f / 60.0f)
    {
        for (const SDL_Event& event : events)
        {
            input->HandleEvent(event);
        }
        input->Update();
        Kiv::Engine::GetInstance();  // its timer counts the frames
        Kiv::Engine::GetTimer()->Update();
        game->Update(seconds);
        Kiv::ServiceRegistry::Get<Kiv::Audio>()->Update();
    }
    // Frames until the condition holds (false after the time limit; loads run on their own thread).
    bool RunUntil(const std::function<bool()>& condition, double limitSeconds = 120.0)
    {
        const auto start = std::chrono::steady_clock::now();
        while (!condition())
        {
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >
                limitSeconds)
            {
                return false;
            }
            Frame();
            if (game->IsLoadInFlight())
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        return true;
    }
    void TapKey(SDL_Scancode scancode)
    {
        Frame({Key(true, scancode)});
        Frame({Key(false, scancode)});
    }
    // The pointer's motion to a window point.
    static SDL_Event Motion(int x, int y)
    {
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.windowID = SDL_GetWindowID(window->GetHandle());
        motion.motion.x = x;
        motion.motion.y = y;
        motion.motion.xrel = 1;
        return motion;
    }
    // A left click at a point of the artboard, as the pointer reaches the window.
    void Click(float artboardX, float artboardY)
    {
        const SDL_Event motion = Motion(static_cast<int>(artboardX * ArtboardToWindow),
                                        static_cast<int>(artboardY * ArtboardToWindow));
        SDL_Event down{};
        down.type = SDL_MOUSEBUTTONDOWN;
        down.button.button = SDL_BUTTON_LEFT;
        SDL_Event up = down;
        up.type = SDL_MOUSEBUTTONUP;
        Frame({motion, down});
        Frame({up});
        Frame();
    }

    // Escape in game: the pause, and the mouse freed as the engine's own listener of the key frees it (the
    // engine's listeners are not subscribed here).
    void Pause()
    {
        TapKey(SDL_SCANCODE_ESCAPE);
        input->SetRelativeMouseMode(false);
    }
    // The left button on a point of the artboard, pressed and let go in one frame or in two.
    void ClickWithin(float artboardX, float artboardY, int frames)
    {
        const SDL_Event motion = Motion(static_cast<int>(artboardX * ArtboardToWindow),
                                        static_cast<int>(artboardY * ArtboardToWindow));
        SDL_Event down{};
        down.type = SDL_MOUSEBUTTONDOWN;
        down.button.button = SDL_BUTTON_LEFT;
        SDL_Event up = down;
        up.type = SDL_MOUSEBUTTONUP;
        if (frames == 1)
        {
            Frame({motion, down, up});
        }
        else
        {
            Frame({motion, down});
            Frame({up});
        }
    }
    bool Flaming() const
    {
        return game->playerActor->GetComponent<PlayerStateComponent>()->HasActiveAbility(AbilityKind::Flame);
    }

    // The interface's cursor, drawn at the pointer (artboard units).
    const Kiv::Vui::NodeAttributes& Cursor() const
    {
        const Kiv::Vui::ArtboardInstance& artboard = *game->interfaceScene->GetArtboard();
        return artboard.NodeAt(static_cast<std::size_t>(artboard.FindNode("cursor")));
    }
    std::uint32_t Page() const { return GetEnumIndex(interface->GetProperty("currentPage")); }
    std::uint32_t Overlay() const { return GetEnumIndex(interface->GetProperty("overlayPage")); }
    bool PleasePause() const { return GetBoolValue(interface->GetProperty("gpGlobalValues/pleasePause")); }
    bool StartButtons() const { return GetBoolValue(interface->GetProperty("pStartMenu/showButtons")); }
    static std::int32_t Level()
    {
        return Kiv::ServiceRegistry::Get<Kiv::LevelManager>()->GetCurrentLevelIndex();
    }
    static Kiv::VideoManager& Videos() { return *Kiv::ServiceRegistry::Get<Kiv::VideoManager>(); }
    static float Track()
    {
        float value = -1.0f;
        Kiv::ServiceRegistry::Get<Kiv::Audio>()->GetSystem()->GetGlobalParameter("Track", value);
        return value;
    }

    static Kiv::Internal::WM::SDLWindow* window;
    GameTest::EngineServices services{GameTest::EngineServices::Renderer::DeviceOnly};
    Kiv::Input* input = nullptr;
    FlowEvents events;
    std::unique_ptr<Game> game;
    Kiv::RiveViewModelHandle* interface = nullptr;
};
Kiv::Internal::WM::SDLWindow* InterfaceFlow::window = nullptr;

TEST_F(InterfaceFlow, FromTheSplashThroughAGameBackToTheMenuAndOut)
{
    StartGame();
    struct Step
    {
        const char* what;
        std::function<void()> act;
        std::function<bool()> until;  // frames run until this holds
        std::function<void()> check;
    };
    const auto always = [] { return true; };
    const Step steps[] = {
        {"start-up: the splash over the paused menu level", [] {}, always,
         [&]
         {
             EXPECT_TRUE(game->splashShowing);
             EXPECT_TRUE(game->paused);
             EXPECT_FALSE(game->interfaceScene->IsInputEnabled());
             EXPECT_EQ(Page(), InitialPage);
             EXPECT_EQ(Overlay(), 0u);
             EXPECT_EQ(Level(), 0);
             EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << "the interface draws the cursor";
         }},
        {"a key during the splash fires no continue", [&] { TapKey(SDL_SCANCODE_Q); }, always,
         [&]
         {
             EXPECT_TRUE(game->splashShowing);
             EXPECT_TRUE(game->ignoreAnyKey);
             EXPECT_FALSE(StartButtons());
         }},
        {"splash finished -> start menu with pointer input", [] {}, [&] { return !game->splashShowing; },
         [&]
         {
             EXPECT_TRUE(game->interfaceScene->IsInputEnabled());
             Frame();
             EXPECT_FALSE(game->ignoreAnyKey) << "cleared by the interface's first frame";
             EXPECT_FALSE(StartButtons());
         }},
        {"any key -> continue", [&] { TapKey(SDL_SCANCODE_Q); }, [&] { return StartButtons(); },
         [&] { EXPECT_EQ(Page(), InitialPage); }},
        {"new game -> transition -> intro, the hub requested", [&] { Click(400, 218); },
         [&] { return Videos().GetState() == VideoState::Playing; },
         [&]
         {
             EXPECT_EQ(Videos().GetCurrentName(), "Intro");
             EXPECT_EQ(events.startGames, 1);
             ASSERT_EQ(events.requests.size(), 1u);
             EXPECT_EQ(events.requests[0].myTargetLevel, 1);
             EXPECT_EQ(events.requests[0].myPreviousLevel, 0);
             EXPECT_TRUE(events.requests[0].myFromInterface);
             EXPECT_EQ(Page(), LoadingPage);
             EXPECT_EQ(Overlay(), 2u);
         }},
        {"intro over, hub loaded -> in game, unpaused", [] {},
         [&]
         {
             return Videos().GetState() != VideoState::Playing && game->IsRunning() && Level() == 1 &&
                    Page() == InGamePage && !game->paused;
         },
         [&]
         {
             EXPECT_EQ(events.videos, (std::vector<std::string>{"Intro 1", "Intro 2"}));
             EXPECT_FLOAT_EQ(Track(), 1.0f);
             EXPECT_FALSE(PleasePause());
             EXPECT_EQ(events.pauses.back(), false);
             EXPECT_TRUE(RunUntil([&] { return Overlay() == 0u; }, 10.0)) << "the transition ends";
         }},
        {"Esc -> pause", [&] { Pause(); }, always,
         [&]
         {
             EXPECT_TRUE(game->paused);
             EXPECT_TRUE(PleasePause());
         }},
        {"Esc -> back in game, the mouse captured again", [&] { TapKey(SDL_SCANCODE_ESCAPE); }, always,
         [&]
         {
             EXPECT_FALSE(game->paused);
             EXPECT_FALSE(PleasePause());
             EXPECT_TRUE(input->IsRelativeMouseMode());
         }},
        {"level exit -> loading -> the next level",
         [&]
         {
             Kiv::Event::Dispatch(GameEvent::RequestBeginLoadLevel{2, 1, false});
             EXPECT_EQ(Page(), LoadingPage);
         },
         [&] { return game->IsRunning() && !game->IsLoadInFlight() && Level() == 2 && Page() == InGamePage; },
         [&]
         {
             EXPECT_FALSE(events.requests.back().myFromInterface);
             EXPECT_FALSE(game->paused);
             EXPECT_FLOAT_EQ(Track(), 2.0f);
         }},
        {"game won -> outro -> end page over the menu level, the cursor at the centre",
         [&]
         {
             // Play has left the pointer at the window's edge, as a mouse turning the camera leaves it.
             Frame({Motion(WindowWidth - 1, 3)});
             Frame();
             EXPECT_NEAR(Cursor().x, 799.0f, 2.0f);
             Kiv::Event::Dispatch(GameEvent::GameWon{});
             EXPECT_EQ(Page(), EndPage);
             EXPECT_TRUE(game->paused);
         },
         [&]
         {
             return Videos().GetState() != VideoState::Playing && game->IsRunning() &&
                    !game->IsLoadInFlight() && Level() == 0;
         },
         [&]
         {
             EXPECT_EQ(events.videos.back(), "Outro 2");
             EXPECT_EQ(Page(), EndPage);
             EXPECT_TRUE(game->paused);
             EXPECT_TRUE(PleasePause());
             Frame();
             EXPECT_EQ(input->GetValue(Kiv::Input::MouseX), WindowWidth / 2);
             EXPECT_EQ(input->GetValue(Kiv::Input::MouseY), WindowHeight / 2);
             EXPECT_TRUE(Cursor().visible);
             EXPECT_NEAR(Cursor().x, 400.0f, 1.0f) << "the end page's cursor starts at the window's centre";
             EXPECT_NEAR(Cursor().y, 225.0f, 1.0f);
         }},
        {"end page -> start menu", [&] { Click(400, 298); }, always,
         [&]
         {
             EXPECT_EQ(Page(), InitialPage);
             EXPECT_TRUE(PleasePause());
             EXPECT_TRUE(game->paused);
         }},
        {"quit -> the engine stops", [&] { Click(400, 362); }, always,
         [&]
         {
             EXPECT_TRUE(Kiv::Engine::GetInstance().IsQuitRequested());
             EXPECT_FALSE(game->IsRunning());
         }},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.act();
        ASSERT_TRUE(RunUntil(step.until)) << "never reached";
        step.check();
        if (HasFatalFailure())
        {
            return;
        }
    }
}

// In the hub after the opening cinematic: the pause menu's Resume, clicked as a person clicks it and within
// one frame (as a quick click lands at a low frame rate), resumes play with the mouse captured again, and the
// click is the menu's: no flame. A click in play does breathe fire, so the frames looked at would show one.
TEST_F(InterfaceFlow, ResumeCapturesTheMouseAndItsClickIsNoAttack)
{
    StartGame();
    TapKey(SDL_SCANCODE_ESCAPE);  // the splash
    ASSERT_TRUE(RunUntil([&] { return !game->ignoreAnyKey; }));
    TapKey(SDL_SCANCODE_Q);
    ASSERT_TRUE(RunUntil([&] { return StartButtons(); }));
    Click(400, 218);  // New game
    const auto inPlay = [&]
    {
        if (Videos().GetState() == VideoState::Playing || !game->IsRunning() || Level() != 1 ||
            game->paused || game->cameraActor == nullptr)
        {
            return false;
        }
        const auto* camera = game->cameraActor->GetComponent<CameraControllerComponent>();
        return camera != nullptr && camera->GetMode() == CameraMode::Orbit && game->playerActor->IsActive();
    };
    ASSERT_TRUE(RunUntil(inPlay, 300.0)) << "the hub after its opening cinematic";
    ASSERT_TRUE(RunUntil([&] { return Overlay() == 0u; }, 10.0));

    for (const int frames : {2, 1})
    {
        SCOPED_TRACE(testing::Message() << "Resume pressed and let go within " << frames << " frames");
        Pause();
        ASSERT_TRUE(game->paused);
        ClickWithin(400, 198, frames);  // Resume
        ASSERT_TRUE(RunUntil([&] { return !game->paused; }, 5.0));
        EXPECT_TRUE(input->IsRelativeMouseMode()) << "play takes the mouse back";
        int flaming = 0;
        for (int frame = 0; frame < 30; ++frame)
        {
            Frame();
            flaming += Flaming() ? 1 : 0;
        }
        EXPECT_EQ(flaming, 0) << "frames with the flame in the half second after the resume";
    }
    ClickWithin(400, 198, 2);
    bool flamed = false;
    for (int frame = 0; frame < 10 && !flamed; ++frame)
    {
        Frame();
        flamed = Flaming();
    }
    EXPECT_TRUE(flamed) << "a click in play breathes fire";
}

TEST_F(InterfaceFlow, DismissEndsTheSplashAndPausesOnlyInGame)
{
    StartGame();
    TapKey(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(game->splashShowing);
    EXPECT_TRUE(game->interfaceScene->IsInputEnabled());
    // On the start menu Dismiss neither pauses nor closes an overlay.
    SetEnumIndex(interface->GetProperty("overlayPage"), 1);
    const bool pause = PleasePause();
    TapKey(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(Overlay(), 1u);
    EXPECT_EQ(PleasePause(), pause);
    // In game an open overlay closes first, the second release pauses.
    SetEnumIndex(interface->GetProperty("currentPage"), InGamePage);
    Frame();
    EXPECT_FALSE(PleasePause()) << "the game page releases the pause";
    TapKey(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(Overlay(), 0u);
    EXPECT_FALSE(game->paused);
    TapKey(SDL_SCANCODE_ESCAPE);
    EXPECT_TRUE(game->paused);
    EXPECT_TRUE(PleasePause());
}
// The window-mode option means full screen everywhere: at start, on the full-screen key and when chosen.
TEST_F(InterfaceFlow, TheWindowModeOptionMeansFullScreen)
{
    StartGame();
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    Kiv::RiveProperty* option = interface->GetProperty("pOptionsView/pOptionsToggleWindowMode/isActive");
    ASSERT_NE(option, nullptr);
    ASSERT_TRUE(graphics.IsWindowed());
    // At start it shows the window's mode without requesting any.
    EXPECT_FALSE(GetBoolValue(option));
    EXPECT_FALSE(graphics.IsWindowModeChangePending());
    // The key: the option shows the mode the engine's toggle (which runs after the game's listener) is about
    // to request, and requests nothing itself; the release changes nothing.
    EngineInputEvent::WindowFullscreenToggle key;
    key.value.state = 1;
    Kiv::Event::Dispatch(key);
    EXPECT_TRUE(GetBoolValue(option));
    EXPECT_FALSE(graphics.IsWindowModeChangePending());
    key.value.state = 2;
    Kiv::Event::Dispatch(key);
    EXPECT_TRUE(GetBoolValue(option));
    EXPECT_TRUE(graphics.ToggleFullscreen())
        << "the engine's toggle requests full screen, as the option shows";
    // Chosen in the menu: the option's value is the mode requested.
    SetBoolValue(option, false);
    EXPECT_TRUE(graphics.IsWindowModeChangePending());
    EXPECT_TRUE(graphics.ToggleFullscreen())
        << "windowed was requested (the toggle turns it into full screen)";
    SetBoolValue(option, true);
    EXPECT_FALSE(graphics.ToggleFullscreen()) << "full screen was requested";
    // The renderer is the process's: it is left windowed with nothing pending, as the next test expects.
    graphics.SetFullscreen(false);
    graphics.ApplyWindowMode();
    EXPECT_TRUE(graphics.IsWindowed());
}
}  // namespace
