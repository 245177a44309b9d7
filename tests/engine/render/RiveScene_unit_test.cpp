// Interface scenes: loading (and what a missing or bad file leaves), the view transform that stretches the
// artboard over the viewport, pointer positions mapped back to artboard units, clicks, and the
// subscriptions a scene holds.
#include "engine/render/rive/RiveScene.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "RiveTestSupport.h"
#include "engine/core/Logging.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/Event.h"
#include "engine/core/input/Input.h"
#include "engine/render/rive/RiveProperty.h"
#include "engine/render/rive/RiveValues.h"
#include "engine/render/rive/RiveViewModelHandle.h"
#include "platform/vui/ArtboardInstance.h"
#include "platform/vui/RenderContext.h"
#include "platform/vui/SceneInstance.h"

namespace
{
using EngineInputEvent::MouseLeftClick;
using EngineInputEvent::MousePosition;

// An 800 x 450 artboard: a button in its centre counts presses and releases, a marker fills the bottom-right
// corner.
const char* const Menu = R"({"format": "vui", "version": 1,
  "viewModels": [{"name": "Menu", "properties": [{"name": "downs", "kind": "number"}, {"name": "ups", "kind": "number"},
                                                 {"name": "pressed", "kind": "boolean"}]}],
  "artboards": [{"name": "Menu", "width": 800, "height": 450, "viewModel": "Menu",
    "nodes": [{"type": "rect", "name": "button", "x": 390, "y": 215, "width": 20, "height": 20},
              {"type": "rect", "name": "corner", "x": 790, "y": 440, "width": 10, "height": 10, "fill": "#00ff00"}],
    "rules": [{"on": {"pointerDown": "button"}, "do": [{"set": "downs", "value": 1}, {"toggle": "pressed"}]},
              {"on": {"pointerUp": "button"}, "do": [{"set": "ups", "value": 1}]}]}]})";

class RiveSceneTest : public RiveTest::InterfaceTest
{
protected:
    static std::size_t Listeners()
    {
        return Kiv::Event::GetListenerList<MousePosition>().Size() +
               Kiv::Event::GetListenerList<MouseLeftClick>().Size();
    }
    static void Move(float x, float y)
    {
        MousePosition event;
        event.value.x = x;
        event.value.y = y;
        Kiv::Event::Dispatch(event);
    }
    static void Click(std::uint8_t state)
    {
        MouseLeftClick event;
        event.value.state = state;
        Kiv::Event::Dispatch(event);
    }
    static float Number(Kiv::RiveScene& scene, const char* path)
    {
        return GetNumberValue(scene.GetViewModelHandle()->GetProperty(path));
    }
};

TEST_F(RiveSceneTest, WithoutTheRenderContextOrAUsableFileTheSceneStaysEmpty)
{
    WriteAsset("Rive/menu.riv", Menu);
    const std::size_t listeners = Listeners();
    {
        Kiv::RiveScene scene;
        scene.Load("Rive/menu.riv");  // no interface render context registered
        EXPECT_TRUE(scene.IsInputEnabled());
        EXPECT_EQ(scene.GetArtboard(), nullptr);
        EXPECT_EQ(Listeners(), listeners);
    }
    RegisterContext(64, 64);
    // The log names the file that is missing.
    InitializeLogging();
    testing::internal::CaptureStdout();
    {
        Kiv::RiveScene scene;
        scene.Load("Rive/missing.riv");
    }
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Rive/missing.riv\" cannot be opened"), std::string::npos) << log;

    WriteAsset("Rive/broken.riv", std::string(Menu).substr(0, 200));
    for (const char* path : {"Rive/missing.riv", "Rive/broken.riv"})
    {
        Kiv::RiveScene scene;
        scene.SetInputEnabled(false);
        scene.Load(path);
        EXPECT_TRUE(scene.IsInputEnabled()) << path;  // Load enables input whatever follows
        EXPECT_EQ(scene.GetArtboard(), nullptr) << path;
        EXPECT_EQ(scene.GetScene(), nullptr) << path;
        EXPECT_EQ(scene.GetViewModelHandle(), nullptr) << path;
        EXPECT_EQ(Listeners(), listeners) << path;
        scene.Update(0.1f);  // draws nothing and does not fail
    }
}

TEST_F(RiveSceneTest, TheArtboardStretchesOverTheViewportAndPointersMapBack)
{
    WriteAsset("Rive/menu.riv", Menu);
    Kiv::RiveContext& context = RegisterContext(1600, 900);
    const std::size_t listeners = Listeners();
    {
        Kiv::RiveScene scene;
        scene.Load("Rive/menu.riv");
        ASSERT_NE(scene.GetArtboard(), nullptr);
        ASSERT_NE(scene.GetViewModelHandle(), nullptr);
        EXPECT_EQ(Listeners(), listeners + 2);
        scene.SetViewport(1600, 900);

        // 1600 x 900 over 800 x 450: scale 2; the window point (800, 450) is the artboard point (400, 225).
        Move(800.0f, 450.0f);
        EXPECT_EQ(scene.GetLastPointerX(), 400.0f);
        EXPECT_EQ(scene.GetLastPointerY(), 225.0f);
        Click(1);
        Click(2);
        context.BeginFrame(1600, 900);
        scene.Update(0.016f);
        const auto image = context.GetRenderContext()->EndFrame();
        EXPECT_EQ(Number(scene, "downs"), 1.0f);
        EXPECT_EQ(Number(scene, "ups"), 1.0f);
        // The corner marker (790..800, 440..450) covers the frame's last 20 x 20 pixels.
        ASSERT_NE(image.pixels, nullptr);
        const auto pixel = [&](int x, int y) { return image.pixels + y * image.stride + x * 4; };
        EXPECT_EQ(pixel(1585, 885)[1], 255);  // green, opaque
        EXPECT_EQ(pixel(1585, 885)[3], 255);
        EXPECT_EQ(pixel(1575, 875)[3], 0);

        // Input off: positions are ignored, clicks still arrive at the last position.
        scene.SetInputEnabled(false);
        Move(0.0f, 0.0f);
        EXPECT_EQ(scene.GetLastPointerX(), 400.0f);
        Click(1);
        scene.Update(0.016f);
        EXPECT_FALSE(GetBoolValue(scene.GetViewModelHandle()->GetProperty("pressed")));  // toggled twice

        // An empty viewport maps every position to 0 rather than dividing by zero.
        scene.SetInputEnabled(true);
        scene.SetViewport(0, 0);
        Move(800.0f, 450.0f);
        EXPECT_EQ(scene.GetLastPointerX(), 0.0f);
        EXPECT_EQ(scene.GetLastPointerY(), 0.0f);
        scene.Update(0.016f);  // a flat view transform draws nothing
    }
    EXPECT_EQ(Listeners(), listeners);  // the destroyed scene ended its subscriptions
}
// A scene that starts taking input puts its pointer where the input service has it, so its cursor shows
// where the mouse is from the first frame (the mouse captured at start-up, before any motion: the window's
// centre), and a scene that takes input again does not keep the position from before it stopped. While the
// service knows no position, the pointer stays.
TEST_F(RiveSceneTest, ASceneThatStartsTakingInputPutsItsPointerWhereTheMouseIs)
{
    WriteAsset("Rive/menu.riv", Menu);
    RegisterContext(1600, 900);
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::Input>());
    Kiv::Input& input = *Kiv::ServiceRegistry::Get<Kiv::Input>();
    input.Initialize(nullptr);
    Kiv::RiveScene scene;
    scene.Load("Rive/menu.riv");
    scene.SetViewport(1600, 900);
    scene.SetInputEnabled(false);
    Move(100.0f, 100.0f);  // ignored while input is off
    scene.SetInputEnabled(true);
    EXPECT_EQ(scene.GetLastPointerX(), 0.0f) << "no position known yet";
    EXPECT_EQ(scene.GetLastPointerY(), 0.0f);

    struct Row
    {
        int x, y;                    // the motion's position in window pixels
        float artboardX, artboardY;  // where the scene's pointer goes
    };
    const Row rows[] = {{800, 450, 400.0f, 225.0f}, {1210, 90, 605.0f, 45.0f}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.x);
        scene.SetInputEnabled(false);
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.x = row.x;
        motion.motion.y = row.y;
        input.HandleEvent(motion);  // reaches the scene through the service's next update, or here
        scene.SetInputEnabled(true);
        EXPECT_EQ(scene.GetLastPointerX(), row.artboardX);
        EXPECT_EQ(scene.GetLastPointerY(), row.artboardY);
    }
    // Already taking input: nothing moves the pointer but the position events.
    Move(0.0f, 0.0f);
    scene.SetInputEnabled(true);
    EXPECT_EQ(scene.GetLastPointerX(), 0.0f);
}
}  // namespace
