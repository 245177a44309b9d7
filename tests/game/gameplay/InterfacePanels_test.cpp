#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>

#include "game/gameplay/InterfacePanels.h"
#include "platform/vui/ArtboardInstance.h"
#include "platform/vui/File.h"

namespace
{
struct Case
{
    const char* name;
    const char* artboard;  // the artboard's members after its name
    InterfacePanels::Rectangle hud;
    InterfacePanels::Rectangle dialogue;
};

// Shares of the picture worked out by hand from artboard units: exact in binary but for a rounding or two.
constexpr float Rounding = 1e-6f;

// Where the panels lie is read from the artboard's nodes: their shapes through their own and their parents'
// transforms, a stroke's outer half counted, over the artboard's size.
TEST(InterfacePanels, EachPanelIsItsNodesShapeOverTheArtboard)
{
    const Case cases[] = {
        // The sample interface's panels: the HUD's unstroked, the dialogue's with a stroke 2 wide.
        {"as the sample interface has them",
         R"("width": 800, "height": 450, "nodes": [
             {"type": "group", "name": "hud", "children": [
               {"type": "rect", "name": "hudPanel", "x": 16, "y": 16, "width": 220, "height": 92, "fill": "#18213ee8"}]},
             {"type": "group", "name": "dialogueBox", "children": [
               {"type": "rect", "name": "dialoguePanel", "x": 100, "y": 320, "width": 600, "height": 110,
                "fill": "#18213ee8", "stroke": "#4a5d99", "strokeWidth": 2}]}])",
         {16.0f / 800.0f, 16.0f / 450.0f, 236.0f / 800.0f, 108.0f / 450.0f},
         {99.0f / 800.0f, 319.0f / 450.0f, 701.0f / 800.0f, 431.0f / 450.0f}},
        // In a group moved to (50, 20) and scaled twice: (70, 30) to (130, 50) of 200 x 100.
        {"in a moved and scaled group",
         R"("width": 200, "height": 100, "nodes": [
             {"type": "group", "name": "g", "x": 50, "y": 20, "scaleX": 2, "scaleY": 2, "children": [
               {"type": "rect", "name": "hudPanel", "x": 10, "y": 5, "width": 30, "height": 10, "fill": "#ffffffff"}]}])",
         {0.35f, 0.3f, 0.65f, 0.5f},
         {}},
        // In a group at (100, 50) turned a quarter clockwise: (x, y) goes to (100 - y, 50 + x), so 40 x 20 at
        // the origin covers (80, 50) to (100, 90).
        {"in a turned group",
         R"("width": 200, "height": 100, "nodes": [
             {"type": "group", "name": "g", "x": 100, "y": 50, "rotation": 90, "children": [
               {"type": "rect", "name": "dialoguePanel", "width": 40, "height": 20, "fill": "#ffffffff"}]}])",
         {},
         {0.4f, 0.5f, 0.5f, 0.9f}},
        {"without the nodes",
         R"("width": 800, "height": 450, "nodes": [
             {"type": "rect", "name": "somethingElse", "width": 40, "height": 20, "fill": "#ffffffff"}])",
         {},
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string json =
            std::string(R"({"format": "vui", "version": 1, "artboards": [{"name": "Interface", )") +
            c.artboard + "}]}";
        std::string error;
        const std::shared_ptr<const Kiv::Vui::File> file = Kiv::Vui::File::Import(
            reinterpret_cast<const std::uint8_t*>(json.data()), json.size(), "panels.riv", &error);
        ASSERT_NE(file, nullptr) << error;
        const std::unique_ptr<Kiv::Vui::ArtboardInstance> artboard = file->DefaultArtboard();
        ASSERT_NE(artboard, nullptr);
        const InterfacePanels panels = InterfacePanels::Of(*artboard);
        for (const auto& [which, found, expected] :
             {std::tuple{"hud", panels.hud, c.hud}, std::tuple{"dialogue", panels.dialogue, c.dialogue}})
        {
            SCOPED_TRACE(which);
            EXPECT_EQ(found.Empty(), expected.Empty());
            if (!expected.Empty())
            {
                EXPECT_NEAR(found.left, expected.left, Rounding);
                EXPECT_NEAR(found.top, expected.top, Rounding);
                EXPECT_NEAR(found.right, expected.right, Rounding);
                EXPECT_NEAR(found.bottom, expected.bottom, Rounding);
            }
        }
    }
}
}  // namespace
