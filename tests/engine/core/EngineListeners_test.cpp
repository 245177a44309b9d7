/*
 * Drives the engine's event listeners without a real window or GPU and checks their effect on the
 * render mode, mouse capture, fullscreen state, resize flag, dropped files and quit request. Key
 * tests dispatch input events, which reach the engine through the listeners subscribed once in
 * SetUpTestSuite; window, drop and quit tests pass hand-built SDL events straight to HandleEvent.
 * The engine, the graphics engine and the registered input service outlive each test, so a test
 * sets or reads the state it starts from instead of assuming defaults.
 */
#include <SDL.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SdlTestSupport.h"
#include "engine/core/Engine.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/EngineEvents.h"
#include "engine/core/events/EngineInputEvents.h"
#include "engine/core/input/Input.h"
#include "engine/render/GraphicsEngine.h"
#include "platform/gpu/Device.h"

namespace
{
// These go into InputValue::state. The tests below expect the listeners to act on the first and to
// ignore the second.
constexpr std::uint8_t Pressed = 1;
constexpr std::uint8_t Released = 2;

Kiv::InputValue Value(std::uint8_t state, float x = 0.0f)
{
    Kiv::InputValue value;
    value.state = state;
    value.x = x;
    return value;
}

class RecordingEnvironment final : public Kiv::Environment
{
public:
    bool Init() override { return true; }
    void Update(float) override {}
    void Render(GraphicsCommandList&) override {}
    void OnFilesDropped(const std::vector<std::filesystem::path>& paths) override
    {
        dropped.push_back(paths);
    }
    // One entry for each call, holding that call's paths, so a test can tell two calls from one
    // call with two paths.
    std::vector<std::vector<std::filesystem::path>> dropped;
};

class EngineListeners : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        StartSdlVideoForTests();
        // The window mode lives in the render device: a windowless one on the null backend.
        GraphicsEngine& graphics = GraphicsEngine::GetInstance();
        // The graphics engine is a singleton, so a device that is already there is reused instead
        // of being created twice.
        if (!graphics.IsInitialized())
        {
            ASSERT_TRUE(graphics.InitializeHeadlessDevice(Kiv::Gpu::BackendKind::Null, 64, 64, false));
        }
        // SetUpTestSuite runs again when the tests are repeated in one process, but the engine
        // keeps its listeners. Subscribing twice would handle each key press twice, and a toggle
        // would then undo itself.
        static bool subscribed = false;
        if (!subscribed)
        {
            Kiv::Engine::GetInstance().SubscribeResizeListener();
            Kiv::Engine::GetInstance().SubscribeInputListeners();
            subscribed = true;
        }
    }
    void SetUp() override
    {
        // An input service that is already registered is kept, so tests may share one object along
        // with its mouse mode.
        if (Kiv::ServiceRegistry::Get<Kiv::Input>() == nullptr)
        {
            Kiv::ServiceRegistry::Register(std::make_unique<Kiv::Input>());
        }
        input = Kiv::ServiceRegistry::Get<Kiv::Input>();
        SetRenderMode(0);
    }
    static void SetRenderMode(std::int32_t mode)
    {
        GraphicsEngine& graphics = GraphicsEngine::GetInstance();
        // CycleDebugRenderMode takes a step, not a target, so the difference is passed: from mode
        // 10 to mode 3 the step is -7.
        graphics.CycleDebugRenderMode(mode - graphics.GetDebugRenderMode());
    }
    // The step travels in x, as a float. Going through Dispatch instead of calling the graphics
    // engine covers the listener's own truncation, wrapping and caption.
    static void PressRenderModeKey(float x, std::uint8_t state = Pressed)
    {
        Kiv::Event::Dispatch(EngineInputEvent::DebugToggleRenderMode{Value(state, x)});
    }

    Kiv::Input* input = nullptr;
};

TEST_F(EngineListeners, RenderModeCycleWrapsBothWaysWithItsCaptions)
{
    struct Case
    {
        std::int32_t from;
        float x;
        std::int32_t to;
        const char* caption;
    };
    // There are eleven modes, 0 to 10, so results wrap modulo 11: 0 + 23 gives 23 - 22 = 1, and 0
    // - 12 gives -12 + 22 = 10. Truncation is toward zero, so 1.9 steps by 1 and -0.9 does not
    // step at all.
    const std::vector<Case> cases = {
        {10, 1.0f, 0, ""},
        {0, -1.0f, 10, "No Gamma or Color Correction"},
        {0, 1.0f, 1, "Albedo Texture"},
        {1, 1.0f, 2, "Roughness Texture"},
        {2, 1.0f, 3, "Metalness Texture"},
        {3, 1.0f, 4, "Ambient Occlusion Texture"},
        {4, 1.0f, 5, "Screen Space Ambient Occlusion"},
        {5, 1.0f, 6, "Directional Shadow Map"},
        {6, 1.0f, 7, "World Space Normals"},
        {7, 1.0f, 8, "Tangent Space Normals"},
        {8, 1.0f, 9, "Wireframe"},
        {9, 1.0f, 10, "No Gamma or Color Correction"},
        {0, 23.0f, 1, "Albedo Texture"},
        {0, -12.0f, 10, "No Gamma or Color Correction"},
        {3, 1.9f, 4, "Ambient Occlusion Texture"},  // x is truncated
        {3, -0.9f, 3, "Metalness Texture"},
        {5, 0.0f, 5, "Screen Space Ambient Occlusion"},
        // Steps beyond the integer range stay inside 0 to 10.
        {2, 3.0e10f, -1, nullptr},
        {2, -3.0e10f, -1, nullptr},
    };
    for (const Case& c : cases)
    {
        SetRenderMode(c.from);
        // A leftover text shows whether the listener really writes the caption. It must do so even
        // when the mode stays the same, and must clear the text for mode 0.
        GraphicsEngine::GetInstance().SetDebugText("stale");
        PressRenderModeKey(c.x);
        const std::int32_t mode = GraphicsEngine::GetInstance().GetDebugRenderMode();
        EXPECT_GE(mode, 0);
        EXPECT_LE(mode, 10);
        // Rows without a caption do not fix the resulting mode, and their -1 is never compared.
        // They only require a mode in range and a caption that matches it.
        if (c.caption != nullptr)
        {
            EXPECT_EQ(mode, c.to) << c.from << " by " << c.x;
            EXPECT_EQ(GraphicsEngine::GetInstance().GetDebugText(), c.caption) << c.from << " by " << c.x;
        }
        else
        {
            EXPECT_EQ(GraphicsEngine::GetInstance().GetDebugText(),
                      Kiv::Engine::DebugRenderModeCaption(mode));
        }
    }
}

TEST_F(EngineListeners, ReleasedKeysChangeNothing)
{
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    Kiv::Engine& engine = Kiv::Engine::GetInstance();
    SetRenderMode(4);
    graphics.SetDebugText("unchanged");
    // Capture starts on, so that a released escape key wrongly acted on would be seen turning it
    // off.
    input->SetRelativeMouseMode(true);
    // Earlier tests may have left either value, so the current ones are recorded and compared
    // afterwards.
    const bool fullscreenPending = graphics.IsWindowModeChangePending();
    const bool mouseVisible = engine.IsDebugMouseVisible();

    Kiv::Event::Dispatch(EngineInputEvent::WindowFullscreenToggle{Value(Released)});
    Kiv::Event::Dispatch(EngineInputEvent::WindowEscapeMouseCapture{Value(Released)});
    Kiv::Event::Dispatch(EngineInputEvent::DebugToggleMouseVisibility{Value(Released)});
    PressRenderModeKey(1.0f, Released);

    EXPECT_EQ(graphics.GetDebugRenderMode(), 4);
    EXPECT_EQ(graphics.GetDebugText(), "unchanged");
    EXPECT_EQ(graphics.IsWindowModeChangePending(), fullscreenPending);
    EXPECT_TRUE(input->IsRelativeMouseMode());
    EXPECT_EQ(engine.IsDebugMouseVisible(), mouseVisible);

    // The opposite start for the click, which can only turn capture on: with capture already on, a
    // wrong reaction would go unnoticed.
    input->SetRelativeMouseMode(false);
    Kiv::Event::Dispatch(EngineInputEvent::WindowClickMouseCapture{Value(Released)});
    EXPECT_FALSE(input->IsRelativeMouseMode());
}

TEST_F(EngineListeners, MouseCaptureKeysAndDebugMouseVisibility)
{
    Kiv::Engine& engine = Kiv::Engine::GetInstance();
    // The flag lives in the engine singleton and is changed here only by toggling, so a press is
    // sent just when it is set.
    if (engine.IsDebugMouseVisible())
    {
        Kiv::Event::Dispatch(EngineInputEvent::DebugToggleMouseVisibility{Value(Pressed)});
    }
    ASSERT_FALSE(engine.IsDebugMouseVisible());

    input->SetRelativeMouseMode(true);
    Kiv::Event::Dispatch(EngineInputEvent::WindowEscapeMouseCapture{Value(Pressed)});
    EXPECT_FALSE(input->IsRelativeMouseMode());
    Kiv::Event::Dispatch(EngineInputEvent::WindowClickMouseCapture{Value(Pressed)});
    EXPECT_TRUE(input->IsRelativeMouseMode());

    // Visible debug mouse: turns capture off, and a click no longer captures.
    Kiv::Event::Dispatch(EngineInputEvent::DebugToggleMouseVisibility{Value(Pressed)});
    EXPECT_TRUE(engine.IsDebugMouseVisible());
    EXPECT_FALSE(input->IsRelativeMouseMode());
    Kiv::Event::Dispatch(EngineInputEvent::WindowClickMouseCapture{Value(Pressed)});
    EXPECT_FALSE(input->IsRelativeMouseMode());

    // A second toggle: the next click captures again.
    Kiv::Event::Dispatch(EngineInputEvent::DebugToggleMouseVisibility{Value(Pressed)});
    EXPECT_FALSE(engine.IsDebugMouseVisible());
    Kiv::Event::Dispatch(EngineInputEvent::WindowClickMouseCapture{Value(Pressed)});
    EXPECT_TRUE(input->IsRelativeMouseMode());
}

TEST_F(EngineListeners, FullscreenRequestsApplyOnceAtTheEndOfTheFrame)
{
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    // Carries out any request left by an earlier test, so that the mode read below is the one in
    // force and not about to change.
    graphics.ApplyWindowMode();
    ASSERT_FALSE(graphics.IsWindowModeChangePending());
    const bool windowed = graphics.IsWindowed();

    Kiv::Event::Dispatch(EngineInputEvent::WindowFullscreenToggle{Value(Pressed)});
    EXPECT_TRUE(graphics.IsWindowModeChangePending());
    EXPECT_EQ(graphics.IsWindowed(), windowed);  // not applied yet
    // The second toggle has to start from the requested mode, not from the applied one. Otherwise
    // both would ask for the same change and the window would end up in the other mode.
    Kiv::Event::Dispatch(EngineInputEvent::WindowFullscreenToggle{Value(Pressed)});
    graphics.ApplyWindowMode();
    EXPECT_FALSE(graphics.IsWindowModeChangePending());
    EXPECT_EQ(graphics.IsWindowed(), windowed);  // two toggles: the same mode, applied once

    // The return value tells whether the requested mode is fullscreen: starting windowed it is
    // true, which equals the old windowed flag.
    EXPECT_EQ(graphics.ToggleFullscreen(), windowed);
    graphics.ApplyWindowMode();
    EXPECT_EQ(graphics.IsWindowed(), !windowed);
    // Leaves the shared graphics engine windowed for later tests, whichever mode this one started
    // in.
    graphics.SetFullscreen(false);
    graphics.ApplyWindowMode();
    EXPECT_TRUE(graphics.IsWindowed());
}

TEST_F(EngineListeners, ResizeEventsMarkTheRendererForOneResize)
{
    int dispatched = 0;
    // The callback refers to a local counter, so it has to be unsubscribed before the test
    // returns.
    auto counter = Kiv::Event::Subscribe<Kiv::Event::WindowResized>(
        [&](const Kiv::Event::WindowResized& event)
        {
            ++dispatched;
            EXPECT_EQ(event.width, 640);
            EXPECT_EQ(event.height, 360);
        });
    Kiv::Engine& engine = Kiv::Engine::GetInstance();
    // Every event is announced to subscribers, giving three dispatches, while the renderer's side
    // is a single pending flag that repeated events leave set.
    for (int i = 0; i < 3; ++i)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = SDL_WINDOWEVENT_RESIZED;
        event.window.data1 = 640;
        event.window.data2 = 360;
        engine.HandleEvent(event);
    }
    EXPECT_EQ(dispatched, 3);
    EXPECT_TRUE(engine.IsResizePending());
    Kiv::Event::Unsubscribe<Kiv::Event::WindowResized>(counter.get());
}

TEST_F(EngineListeners, DroppedFilesReachTheEnvironmentAndQuitStopsTheLoop)
{
    Kiv::Engine& engine = Kiv::Engine::GetInstance();
    auto environment = std::make_unique<RecordingEnvironment>();
    // The engine owns the environment from the next line on. This pointer serves for looking
    // inside it and is valid only until the environment is replaced at the end.
    RecordingEnvironment* recording = environment.get();
    engine.SetEnvironment(std::move(environment));

    SDL_Event drop{};
    drop.type = SDL_DROPFILE;
    // With SDL2 the receiver of a drop event frees the file name through SDL_free, so the name
    // must come from SDL's allocator and cannot be a literal.
    drop.drop.file = SDL_strdup("/tmp/level.json");
    engine.HandleEvent(drop);
    ASSERT_EQ(recording->dropped.size(), 1u);
    ASSERT_EQ(recording->dropped[0].size(), 1u);
    EXPECT_EQ(recording->dropped[0][0], std::filesystem::path("/tmp/level.json"));

    // The zeroed event has a null file name. It must not reach the environment at all, not even as
    // an empty list, so the count stays at 1.
    SDL_Event nameless{};
    nameless.type = SDL_DROPFILE;
    engine.HandleEvent(nameless);
    EXPECT_EQ(recording->dropped.size(), 1u);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    engine.HandleEvent(quit);
    // A closed window asks for the same ending as the interface's quit: the loop ends at the next frame,
    // after the environment's level.
    EXPECT_TRUE(engine.IsQuitRequested());
    EXPECT_FALSE(engine.IsRunning());
    // Drops the environment, so that the engine does not carry it into later tests.
    engine.SetEnvironment(nullptr);
}
}  // namespace
