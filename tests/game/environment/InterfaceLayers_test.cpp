// The interface's layers over the level's hints, read back from the frame the interface draws: the game runs
// the action level in-process, its hint label ("Find both pods") is put where a menu lies, and each frame is
// drawn once with the hint and once with it hidden. Where the pause menu's shade, the Options panel or the
// dialogue box lies, the hint may show through only as much as that layer lets the level show through.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "GameTestSupport.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/Event.h"
#include "engine/core/event/SafeListener.h"
#include "engine/core/events/EngineEvents.h"
#include "engine/core/events/GameEvents.h"
#include "engine/core/events/GameInputEvents.h"
#include "engine/core/events/RiveEvents.h"
#include "engine/core/math/Vector2.h"
#include "engine/render/rive/DebugTextManager.h"
#include "engine/render/rive/RiveContext.h"
#include "engine/render/rive/RiveScene.h"
#include "engine/render/rive/RiveValues.h"
#include "engine/render/rive/RiveViewModelHandle.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/level/LevelManager.h"
#include "game/Game.h"
#include "platform/vui/RenderContext.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;

constexpr std::uint32_t Width = 640;
constexpr std::uint32_t Height = 360;
// The interface's artboard (800 x 450) is stretched over the window.
constexpr float ArtboardToWindow = 640.0f / 800.0f;
constexpr std::int32_t ActionLevel = 2;
constexpr const char* HintText = "Find both pods";

// A part of the window, in window pixels.
struct Area
{
    int left, top, right, bottom;
};

// A frame of the interface as the overlay gets it: premultiplied bytes B, G, R, A, top row first.
struct Frame
{
    std::vector<std::uint8_t> pixels;
    std::uint32_t stride = 0;

    int Channel(int x, int y, int c) const
    {
        return pixels[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4 + c];
    }
};

// How two frames differ inside an area: the pixels that differ by more than a rounding step, and the
// largest difference of a colour channel.
struct Difference
{
    int pixels = 0;
    int largest = 0;
};

Difference Compare(const Frame& a, const Frame& b, const Area& area)
{
    Difference d;
    for (int y = area.top; y < area.bottom; ++y)
    {
        for (int x = area.left; x < area.right; ++x)
        {
            int largest = 0;
            for (int c = 0; c < 3; ++c)
            {
                largest = std::max(largest, std::abs(a.Channel(x, y, c) - b.Channel(x, y, c)));
            }
            d.largest = std::max(d.largest, largest);
            d.pixels += largest > 2 ? 1 : 0;
        }
    }
    return d;
}

// An artboard rectangle (x, y, width, height) in window pixels, shrunk by a pixel for its edge's smoothing.
Area FromArtboard(float x, float y, float w, float h)
{
    return {static_cast<int>(x * ArtboardToWindow) + 1, static_cast<int>(y * ArtboardToWindow) + 1,
            static_cast<int>((x + w) * ArtboardToWindow) - 1,
            static_cast<int>((y + h) * ArtboardToWindow) - 1};
}

// Counts the finished level loads.
class Loads : public Kiv::SafeListener
{
public:
    int completed = 0;
    Loads()
    {
        Subscribe<GameEvent::LoadLevelComplete>([this](const GameEvent::LoadLevelComplete&) { ++completed; });
    }
};

class InterfaceLayers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        services.RegisterRecordingAudio();
        ASSERT_TRUE(game.Init());
        Kiv::Event::Dispatch(Kiv::Event::WindowResized{Width, Height});  // the interface's viewport
        interface = game.interfaceScene->GetViewModelHandle();
        ASSERT_NE(interface, nullptr);
        // The splash dismissed and play unpaused, as the interface does once a game starts.
        Kiv::Event::Dispatch(GameInputEvent::ActionDismiss{Key(2)});
        Kiv::Event::Dispatch(RiveEvent::RSetPause{false});
    }

    static Kiv::InputValue Key(std::uint8_t state)
    {
        Kiv::InputValue value;
        value.state = state;
        return value;
    }

    // One engine frame with the interface's frame begun before it, as the engine's loop does; the frame the
    // interface drew.
    Frame Draw()
    {
        auto* rive = Kiv::ServiceRegistry::Get<Kiv::RiveContext>();
        rive->BeginFrame(Width, Height);
        services.RunFrame(game);
        const Kiv::Vui::RenderContext::Image image = rive->GetRenderContext()->EndFrame();
        Frame frame;
        EXPECT_EQ(image.width, Width);
        EXPECT_EQ(image.height, Height);
        if (image.pixels != nullptr)
        {
            frame.stride = image.stride;
            frame.pixels.assign(image.pixels,
                                image.pixels + static_cast<std::size_t>(image.stride) * image.height);
        }
        return frame;
    }

    bool RunUntil(const std::function<bool()>& condition)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > giveUp)
            {
                return false;
            }
            Draw();
            if (game.IsLoadInFlight())
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return true;
    }

    Kiv::DebugTextLabel* Hint() const
    {
        const auto* labels = Kiv::ServiceRegistry::Get<Kiv::DebugTextManager>();
        for (std::size_t i = 0; labels != nullptr && i < labels->GetLabelCount(); ++i)
        {
            if (labels->GetLabel(i)->text == HintText)
            {
                return labels->GetLabel(i);
            }
        }
        return nullptr;
    }

    // Moves the label to the world point that the camera shows at the window point, 15 m in front of it.
    // The projection is linear in the offsets across the view at one depth, so two probes give it.
    void PlaceLabel(Kiv::DebugTextLabel& label, float x, float y) const
    {
        const Scene& scene = *game.GetScene();
        const std::vector<Actor*>* cameras = scene.FindTagList("camera");
        ASSERT_TRUE(cameras != nullptr && !cameras->empty());
        const auto& view = cameras->front()->transform;
        const Vec3 centre = view.GetPosition() + view.GetForward().GetNormalized() * 1500.0f;
        const Vec3 right = view.GetRight().GetNormalized() * 100.0f;
        const Vec3 up = view.GetUp().GetNormalized() * 100.0f;
        CommonUtilities::Vector2<float> c, r, u;
        ASSERT_TRUE(scene.ProjectToScreen(centre, c) && scene.ProjectToScreen(centre + right, r) &&
                    scene.ProjectToScreen(centre + up, u));
        label.position = centre + right * ((x - c.x) / (r.x - c.x)) + up * ((y - c.y) / (u.y - c.y));
        CommonUtilities::Vector2<float> placed;
        ASSERT_TRUE(scene.ProjectToScreen(label.position, placed));
        ASSERT_NEAR(placed.x, x, 1.0f);
        ASSERT_NEAR(placed.y, y, 1.0f);
    }

    // Draws the settled frame with the hint, without it and with it again; the last two show that nothing
    // else changed between the frames.
    void DrawWithAndWithout(Kiv::DebugTextLabel& hint, Frame& with, Frame& without)
    {
        for (int i = 0; i < 30; ++i)
        {
            Draw();  // the menus' fades come to rest
        }
        with = Draw();
        hint.visible = false;
        without = Draw();
        hint.visible = true;
        const Frame again = Draw();
        ASSERT_EQ(Compare(with, again, {0, 0, static_cast<int>(Width), static_cast<int>(Height)}).pixels, 0)
            << "the interface still moves";
    }

    GameTest::EngineServices services;
    Game game;
    Loads loads;
    Kiv::RiveViewModelHandle* interface = nullptr;
};

// In the action level, paused: under the pause menu's title the hint shows only through the menu's shade
// (60 % cover, so at most 40 % of its white); with the Options panel open over it, not at all; in play, under
// the dialogue box (91 % cover), at most a tenth of its white.
TEST_F(InterfaceLayers, MenusAndTheDialogueBoxStandAboveTheLevelsHint)
{
    const int before = loads.completed;
    Kiv::Event::Dispatch(GameEvent::RequestBeginLoadLevel{ActionLevel, GameEvent::NoLevel, false});
    ASSERT_TRUE(RunUntil(
        [&]
        {
            const auto* levels = Kiv::ServiceRegistry::Get<Kiv::LevelManager>();
            return loads.completed > before && game.IsRunning() && !game.IsLoadInFlight() &&
                   levels->GetCurrentLevelIndex() == ActionLevel && !game.paused;
        }));
    Draw();  // the level's first update
    Kiv::DebugTextLabel* hint = Hint();
    ASSERT_NE(hint, nullptr) << "the level's hint label";

    // Paused (Dismiss in play), with the hint under the title "Paused" (artboard 400, 110).
    Kiv::Event::Dispatch(GameInputEvent::ActionDismiss{Key(2)});
    Draw();
    ASSERT_TRUE(game.paused);
    PlaceLabel(*hint, 400.0f * ArtboardToWindow, 120.0f * ArtboardToWindow);
    Frame with, without;
    DrawWithAndWithout(*hint, with, without);
    const Area whole{0, 0, static_cast<int>(Width), static_cast<int>(Height)};
    const Difference paused = Compare(with, without, whole);
    EXPECT_GT(paused.pixels, 100) << "the hint shows through the shade";
    EXPECT_LE(paused.largest, 255 * 4 / 10 + 4) << "the hint is drawn over the pause menu's shade";

    // The Options panel (artboard 190, 40, 420 x 370, opaque) over it.
    SetEnumIndex(interface->GetProperty("overlayPage"), 1);
    DrawWithAndWithout(*hint, with, without);
    const Difference options = Compare(with, without, FromArtboard(190, 40, 420, 370));
    EXPECT_EQ(options.pixels, 0) << "the hint is drawn over the Options panel (largest " << options.largest
                                 << ")";
    SetEnumIndex(interface->GetProperty("overlayPage"), 0);

    // In play, the dialogue box (artboard 100, 320, 600 x 110) open over the hint.
    Kiv::Event::Dispatch(GameInputEvent::ActionDismiss{Key(2)});
    Draw();
    ASSERT_FALSE(game.paused);
    SetBoolValue(interface->GetProperty("pGameView/pDialogueOverlay/isOpen"), true);
    Draw();
    // Unpaused, the camera moves: the hint is placed again right before the frames.
    PlaceLabel(*hint, 400.0f * ArtboardToWindow, 370.0f * ArtboardToWindow);
    Kiv::Event::Dispatch(RiveEvent::RSetPause{true});  // the world held still, the dialogue box kept open
    DrawWithAndWithout(*hint, with, without);
    const Difference dialogue = Compare(with, without, FromArtboard(100, 320, 600, 110));
    EXPECT_GT(dialogue.pixels, 0) << "the hint is under the box";
    EXPECT_LE(dialogue.largest, 255 * 1 / 10 + 4) << "the hint is drawn over the dialogue box";
}
}  // namespace
