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
}  // namespace
