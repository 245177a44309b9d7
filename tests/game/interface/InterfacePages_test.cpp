// The interface's pages as the game shows them, drawn by the interface runtime (no GPU needed) and compared
// with reference images: the start menu, the options, the loading page, the HUD with a dialogue and the
// launch details, the pause menu and the end page.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "InterfaceTestSupport.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/rive/RiveContext.h"
#include "engine/render/rive/RiveValues.h"
#include "game/RivePassiveHandler.h"
#include "platform/vui/RenderContext.h"
#include "tests/engine/render/ReferenceImage.h"

namespace
{
class InterfacePages : public GameInterfaceTest::InterfaceScene
{
protected:
    // One interface frame drawn into the context's image, returned as straight RGBA rows.
    std::vector<std::uint8_t> Draw(float seconds = 1.0f / 60.0f) const
    {
        Kiv::RiveContext& context = *Kiv::ServiceRegistry::Get<Kiv::RiveContext>();
        context.BeginFrame(GameInterfaceTest::Width, GameInterfaceTest::Height);
        scene->Update(seconds);
        const Kiv::Vui::RenderContext::Image image = context.GetRenderContext()->EndFrame();
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(image.width) * image.height * 4);
        for (std::uint32_t y = 0; y < image.height; ++y)
        {
            const std::uint8_t* row = image.pixels + static_cast<std::size_t>(y) * image.stride;
            for (std::uint32_t x = 0; x < image.width; ++x)
            {
                const std::uint8_t* p = row + x * 4;
                std::uint8_t* out = &rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
                const std::uint8_t a = p[3];
                // Premultiplied BGRA to straight RGBA.
                const auto straight = [a](std::uint8_t c) { return a == 0 ? 0 : (c * 255 + a / 2) / a; };
                out[0] = static_cast<std::uint8_t>(straight(p[2]));
                out[1] = static_cast<std::uint8_t>(straight(p[1]));
                out[2] = static_cast<std::uint8_t>(straight(p[0]));
                out[3] = a;
            }
        }
        return rgba;
    }
    void Page(std::uint32_t page) const { SetEnumIndex(Property("currentPage"), page); }
};

constexpr const char* ReferenceFolder = "tests/game/interface/reference";

TEST_F(InterfacePages, EachPageMatchesItsReferenceImage)
{
    struct Row
    {
        const char* name;
        std::function<void()> arrange;
    };
    const Row rows[] = {
        {"start_prompt", [] {}},
        {"start_menu", [this] { FireTrigger(Property("pStartMenu/continue")); }},
        {"options", [this] { SetEnumIndex(Property("overlayPage"), 1); }},
        {"loading",
         [this]
         {
             SetEnumIndex(Property("overlayPage"), 0);
             Page(2);
         }},
        {"hud_dialogue",
         [this]
         {
             Page(1);
             const std::string hud = "pGameView/pCollectibleHUD/";
             SetNumberValue(Property((hud + "pCollectibleState/currentTotalScrapCount").c_str()), 7);
             SetNumberValue(Property((hud + "pCollectibleState/totalScrapCount").c_str()), 24);
             SetNumberValue(Property((hud + "pCollectibleState/currentTotalCrewmateCount").c_str()), 2);
             SetNumberValue(Property((hud + "pCollectibleState/totalCrewmateCount").c_str()), 5);
             SetNumberValue(Property((hud + "pLaunchProgressOverlay/pScrapProgress/progress").c_str()), 0.6f);
             SetNumberValue(Property((hud + "pLaunchProgressOverlay/pCrewmateProgress/progress").c_str()),
                            0.4f);
             SetNumberValue(Property((hud + "pLaunchProgressOverlay/totalProgress").c_str()), 0.5f);
             SetBoolValue(Property((hud + "showLaunchDetails").c_str()), true);
             SetStringValue(Property("pGameView/pDialogueOverlay/nameString"), "Engineer Oli");
             SetStringValue(Property("pGameView/pDialogueOverlay/dialogueString"),
                            "Pick up every shiny bit of metal you see. It all counts.");
             FireTrigger(Property("pGameView/pDialogueOverlay/showDialogue"));
         }},
        {"pause", [this] { SetBoolValue(Property("gpGlobalValues/pleasePause"), true); }},
        {"end", [this] { Page(4); }},
    };
    // The cursor sits where the pointer last was.
    EngineInputEvent::MousePosition position;
    position.value.x = 560;
    position.value.y = 120;
    Kiv::Event::Dispatch(position);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        row.arrange();
        Draw();  // the rules run
        const std::vector<std::uint8_t> frame = Draw();
        EXPECT_TRUE(RenderTest::MatchesReferenceImage(
            frame, GameInterfaceTest::Width, GameInterfaceTest::Height,
            std::string("qz_interface_") + row.name, 3, 0.005, ReferenceFolder));
    }
}

// Every button lights up while the pointer is over it (a lighter face and a golden rim) and settles back
// when the pointer leaves. The face is read inside its left edge, where no text is drawn.
TEST_F(InterfacePages, EveryButtonLightsUpUnderThePointer)
{
    struct Row
    {
        const char* button;
        std::function<void()> arrange;
        float x, y;  // the button's top-left corner
    };
    const auto overlay = [this](std::uint32_t value) { SetEnumIndex(Property("overlayPage"), value); };
    const auto startMenu = [this, overlay]
    {
        Page(0);
        overlay(0);
        FireTrigger(Property("pStartMenu/continue"));
    };
    const auto endPage = [this, overlay]
    {
        overlay(0);
        Page(4);
    };
    const auto pause = [this, overlay]
    {
        overlay(0);
        Page(1);
        Draw();  // the game page releases the pause when it shows; the pause menu comes after
        SetBoolValue(Property("gpGlobalValues/pleasePause"), true);
    };
    const Row rows[] = {
        {"new game", startMenu, 300, 200},
        {"choose level", startMenu, 300, 248},
        {"options", startMenu, 300, 296},
        {"quit", startMenu, 300, 344},
        {"resume", pause, 300, 180},
        {"pause options", pause, 300, 228},
        {"main menu", pause, 300, 276},
        {"end page's menu", endPage, 300, 280},
        {"options back", [overlay] { overlay(1); }, 300, 350},
        {"the camp", [overlay] { overlay(3); }, 300, 160},
        {"the crash site", [overlay] { overlay(3); }, 300, 208},
        {"levels back", [overlay] { overlay(3); }, 300, 300},
    };
    const auto pointAt = [](float x, float y)
    {
        EngineInputEvent::MousePosition position;
        position.value.device = 1;
        position.value.x = x;
        position.value.y = y;
        Kiv::Event::Dispatch(position);
    };
    const auto face = [](const std::vector<std::uint8_t>& frame, const Row& row)
    {
        const std::size_t at = (static_cast<std::size_t>(row.y + 18) * GameInterfaceTest::Width +
                                static_cast<std::size_t>(row.x + 5)) *
                               4;
        return std::vector<int>{frame[at], frame[at + 1], frame[at + 2]};
    };
    const auto brightness = [](const std::vector<int>& c) { return c[0] + c[1] + c[2]; };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.button);
        pointAt(5, 5);
        row.arrange();
        Draw(0.2f);
        const std::vector<int> resting = face(Draw(0.2f), row);
        pointAt(row.x + 100, row.y + 18);
        Draw(0.2f);
        const std::vector<int> lit = face(Draw(0.2f), row);
        pointAt(5, 5);
        Draw(0.2f);
        const std::vector<int> settled = face(Draw(0.2f), row);
        // From the face's dark blue (#26335c) to a lighter one (#3a53a0): about 130 levels over the three
        // channels.
        EXPECT_GT(brightness(lit), brightness(resting) + 100);
        for (std::size_t c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(settled[c], resting[c], 2) << c;
        }
    }
}

// Each options slider's fill ends where its value lies on the track, so the page shows the value the game
// uses: the volumes from 0 to 1, the mouse sensitivity from 0 to 1.4, which puts the game's starting 0.7 in
// the middle. Read on the fill's middle row, where its rounded end reaches furthest; the pointer is moved
// off the sliders before each frame, so the cursor does not cover the fill.
TEST_F(InterfacePages, EachSlidersFillEndsAtItsValue)
{
    struct HandlerRun
    {
        explicit HandlerRun(const Kiv::RiveScene& scene)
        {
            testing::internal::CaptureStdout();  // the view model's dump
            PassiveHandler::RivePassiveHandler::Initialize(scene);
            testing::internal::GetCapturedStdout();
        }
        ~HandlerRun() { PassiveHandler::RivePassiveHandler::Shutdown(); }
        HandlerRun(const HandlerRun&) = delete;
        HandlerRun& operator=(const HandlerRun&) = delete;
    } handler(*scene);
    SetEnumIndex(Property("overlayPage"), 1);

    constexpr float TrackLeft = 220.0f;
    constexpr float TrackWidth = 330.0f;
    const auto fillEnd = [](const std::vector<std::uint8_t>& frame, float top)
    {
        const auto y = static_cast<std::size_t>(top) + 32;
        float end = TrackLeft;
        for (std::size_t x = static_cast<std::size_t>(TrackLeft); x < 600; ++x)
        {
            const std::uint8_t* p = &frame[(y * GameInterfaceTest::Width + x) * 4];
            // The fill's orange (#f29a2e) against the track's grey and the panel's dark blue.
            if (p[0] > 180 && p[2] < 120)
            {
                end = static_cast<float>(x + 1);
            }
        }
        return end;
    };
    const auto pointAway = []
    {
        EngineInputEvent::MousePosition position;
        position.value.device = 1;
        position.value.x = 700.0f;
        position.value.y = 420.0f;
        Kiv::Event::Dispatch(position);
    };
    struct Row
    {
        const char* path;
        float top;   // the slider's row
        float full;  // the value of a full track
    };
    const Row sliders[] = {{"pOptionsView/pOptionsMusicVolume/value", 110, 1.0f},
                           {"pOptionsView/pOptionsSFXVolume/value", 170, 1.0f},
                           {"pOptionsView/pOptionsMouseSensitivity/value", 230, 1.4f}};
    pointAway();
    Draw();
    const std::vector<std::uint8_t> start = Draw();
    EXPECT_FLOAT_EQ(GetNumberValue(Property(sliders[2].path)), 0.7f) << "the game's starting sensitivity";
    for (const Row& slider : sliders)
    {
        SCOPED_TRACE(slider.path);
        const float value = GetNumberValue(Property(slider.path));
        EXPECT_NEAR(fillEnd(start, slider.top), TrackLeft + value / slider.full * TrackWidth, 1.5f);
        for (const int step : {1, 4, 5, 7, 10})
        {
            SCOPED_TRACE(step);
            Click(TrackLeft + 30.0f * static_cast<float>(step) + 15.0f, slider.top + 32.0f);
            pointAway();
            Draw();
            const float set = GetNumberValue(Property(slider.path));
            EXPECT_NEAR(set, slider.full * static_cast<float>(step) / 10.0f, 1e-6f);
            EXPECT_NEAR(fillEnd(Draw(), slider.top), TrackLeft + set / slider.full * TrackWidth, 1.5f);
        }
    }
}
}  // namespace
