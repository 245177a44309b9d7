// World labels: the label list (order after removals), labels of files with and without the text
// property, advancing only visible labels, and drawing at the projected point at the label's scale.
#include "engine/render/rive/DebugTextManager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "RiveTestSupport.h"
#include "engine/render/rive/RiveProperty.h"
#include "engine/render/rive/RiveValues.h"
#include "engine/world/Scene.h"
#include "platform/vui/ArtboardInstance.h"
#include "platform/vui/RenderContext.h"
#include "platform/vui/SceneInstance.h"

namespace
{
using Kiv::DebugTextLabel;
using Kiv::DebugTextManager;

// A label whose artboard origin is the centre of a 20 x 10 box, with a timeline that keeps it running.
const char* const BoxLabel = R"({"format": "vui", "version": 1,
  "viewModels": [{"name": "Label", "properties": [{"name": "text", "kind": "string"}]}],
  "artboards": [{"name": "Label", "width": 20, "height": 10, "clip": false, "viewModel": "Label",
    "nodes": [{"type": "rect", "name": "box", "x": -10, "y": -5, "width": 20, "height": 10, "fill": "#ffffff"},
              {"type": "text", "name": "t", "size": 4, "fill": "#00000000"}],
    "bindings": [{"node": "t", "attribute": "text", "property": "text"}],
    "timelines": [{"name": "idle", "duration": 1, "loop": true, "autoplay": true}]}]})";

class DebugTextTest : public RiveTest::InterfaceTest
{
protected:
    std::vector<DebugTextLabel*> Labels(const DebugTextManager& manager)
    {
        std::vector<DebugTextLabel*> labels;
        for (std::size_t i = 0; i < manager.GetLabelCount(); ++i)
        {
            labels.push_back(manager.GetLabel(i));
        }
        return labels;
    }
};

TEST_F(DebugTextTest, WithoutAContextOrAFileNoLabelIsMade)
{
    WriteAsset("Rive/label.riv", BoxLabel);
    DebugTextManager manager;
    EXPECT_FALSE(manager.Initialize("Rive/label.riv", "text"));  // no interface render context
    EXPECT_EQ(manager.AddText("a", {}), nullptr);
    RegisterContext(64, 64);
    EXPECT_FALSE(manager.Initialize("Rive/missing.riv", "text"));
    EXPECT_EQ(manager.AddText("a", {}), nullptr);
    EXPECT_EQ(manager.GetLabelCount(), 0u);
    manager.Update(0.1f);
    manager.Draw();
}

TEST_F(DebugTextTest, LabelsKeepTheirOrderUntilARemovalMovesTheLastIntoItsPlace)
{
    RegisterContext(64, 64);
    WriteAsset("Rive/label.riv", BoxLabel);
    DebugTextManager manager;
    ASSERT_TRUE(manager.Initialize("Rive/label.riv", "text"));
    DebugTextLabel* first = manager.AddText("first", {1, 2, 3});
    DebugTextLabel* second = manager.AddText("second", {});
    DebugTextLabel* third = manager.AddText("third", {});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text, "first");
    EXPECT_EQ(first->position.z, 3.0f);
    EXPECT_TRUE(first->visible);
    EXPECT_EQ(first->scale, 1.0f);
    // The label's own view model carries its text, and its artboard shows it from the next advance.
    EXPECT_EQ(first->textProperty->property->GetString(), "first");
    manager.Update(0.0f);
    EXPECT_EQ(first->artboard->NodeAt(1).text, "first");

    manager.RemoveText(first);
    EXPECT_EQ(Labels(manager), (std::vector<DebugTextLabel*>{third, second}));
    manager.RemoveText(first);  // already gone: compared, never touched
    manager.RemoveText(nullptr);
    EXPECT_EQ(manager.GetLabelCount(), 2u);
    manager.Clear();
    EXPECT_EQ(manager.GetLabelCount(), 0u);
}

TEST_F(DebugTextTest, AFileWithoutTheTextPropertyStillGivesLabels)
{
    RegisterContext(64, 64);
    WriteAsset("Rive/label.riv", BoxLabel);
    DebugTextManager manager;
    ASSERT_TRUE(manager.Initialize("Rive/label.riv", "caption"));
    DebugTextLabel* label = manager.AddText("kept", {});
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textProperty, nullptr);
    EXPECT_EQ(label->text, "kept");
    EXPECT_EQ(label->artboard->NodeAt(1).text, "");
}

TEST_F(DebugTextTest, LabelsDrawAtTheirProjectedPointAtTheirScaleAndOnlyVisibleOnesAdvance)
{
    Kiv::RiveContext& context = RegisterContext(160, 90);
    Scene scene;
    ProvideCameraScene(scene, 160, 90);

    WriteAsset("Rive/label.riv", BoxLabel);
    DebugTextManager manager;
    ASSERT_TRUE(manager.Initialize("Rive/label.riv", "text"));
    DebugTextLabel* ahead = manager.AddText("ahead", {0, 0, 100});   // the middle of the screen: (80, 45)
    DebugTextLabel* right = manager.AddText("right", {50, 0, 100});  // (120, 45), at half size
    right->scale = 0.5f;
    DebugTextLabel* behind = manager.AddText("behind", {0, 0, -100});
    DebugTextLabel* hidden = manager.AddText("hidden", {-50, 0, 100});
    hidden->visible = false;

    manager.Update(0.25f);
    EXPECT_EQ(ahead->scene->ElapsedSeconds(), 0.25f);
    EXPECT_EQ(behind->scene->ElapsedSeconds(), 0.25f);  // not drawn, but it keeps advancing
    EXPECT_EQ(hidden->scene->ElapsedSeconds(), 0.0f);

    context.BeginFrame(160, 90);
    manager.Draw();
    const auto image = context.GetRenderContext()->EndFrame();
    ASSERT_NE(image.pixels, nullptr);
    // The extent of the opaque pixels of one row, between two columns.
    const auto span = [&](int y, int fromX, int toX)
    {
        int first = -1;
        int last = -1;
        for (int x = fromX; x < toX; ++x)
        {
            if (image.pixels[y * image.stride + x * 4 + 3] > 128)
            {
                first = first < 0 ? x : first;
                last = x;
            }
        }
        return std::pair<int, int>(first, last);
    };
    EXPECT_EQ(span(44, 0, 100), (std::pair<int, int>(70, 89)));      // 20 wide, centred on 80
    EXPECT_EQ(span(44, 100, 160), (std::pair<int, int>(115, 124)));  // 10 wide, centred on 120
    EXPECT_EQ(span(51, 0, 160).first, -1);                           // the box is 10 (and 5) high
    EXPECT_EQ(span(44, 0, 60).first, -1);                            // the hidden label is not drawn
}
}  // namespace
