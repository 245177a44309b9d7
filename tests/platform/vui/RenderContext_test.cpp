// Drawing into the frame image: shapes, group opacity, clipping and text land where the transforms put
// them, and a frame that repeats the previous one is neither rasterised nor reported as changed.
#include <gtest/gtest.h>

#include <string>

#include "VuiTestFiles.h"
#include "platform/vui/RenderContext.h"

namespace
{
using Kiv::Vui::RenderContext;
using Kiv::Vui::Transform2D;
using VuiTest::PixelAt;

const std::string Picture = VuiTest::OneArtboard(
    R"({"name": "Main", "properties": [{"name": "shade", "kind": "color", "value": "#00ff00"},
                                       {"name": "word", "kind": "string", "value": "HI"}]})",
    R"("nodes": [
        {"type": "rect", "name": "red", "x": 0, "y": 0, "width": 40, "height": 20, "fill": "#ff0000"},
        {"type": "group", "name": "half", "x": 50, "opacity": 0.5, "children": [
            {"type": "rect", "width": 20, "height": 20, "fill": "#0000ff"},
            {"type": "rect", "x": 10, "width": 20, "height": 20, "fill": "#0000ff"}]},
        {"type": "ellipse", "name": "green", "x": 0, "y": 25, "width": 20, "height": 20},
        {"type": "rect", "name": "outside", "x": 90, "y": 40, "width": 40, "height": 40, "fill": "#ffffff"},
        {"type": "path", "name": "tri", "x": 30, "y": 25, "data": "M0 0 L20 0 L0 20 Z", "fill": "#ffff00"},
        {"type": "text", "name": "word", "x": 60, "y": 25, "size": 16, "bold": true, "fill": "#ffffff"}],
      "bindings": [{"node": "green", "attribute": "fill", "property": "shade"},
                   {"node": "word", "attribute": "text", "property": "word"}])");

struct Frame
{
    RenderContext context;
    RenderContext::Image Draw(VuiTest::Running& running, const Transform2D& transform, std::uint32_t w = 200,
                              std::uint32_t h = 100)
    {
        context.BeginFrame(w, h, 0);
        context.GetRenderer().Save();
        context.GetRenderer().Transform(transform);
        running.scene->Draw(context.GetRenderer());
        context.GetRenderer().Restore();
        return context.EndFrame();
    }
};

bool Near(VuiTest::Rgba p, int r, int g, int b, int a)
{
    const auto close = [](int x, int y) { return x - y <= 3 && y - x <= 3; };
    return close(p.r, r) && close(p.g, g) && close(p.b, b) && close(p.a, a);
}

TEST(RenderContext, ShapesLandWhereTheTransformsPutThem)
{
    VuiTest::Running running(VuiTest::Import(Picture));
    running.scene->AdvanceAndApply(0.0f);
    Frame frame;
    // The 100 x 50 artboard drawn at twice its size.
    const auto image = frame.Draw(running, Transform2D::Scale(2.0, 2.0));
    ASSERT_NE(image.pixels, nullptr);
    ASSERT_EQ(image.width, 200u);
    EXPECT_TRUE(image.changed);
    const auto at = [&](int x, int y) { return PixelAt(image.pixels, image.stride, x, y); };
    EXPECT_TRUE(Near(at(10, 10), 255, 0, 0, 255));  // red rect at (0..80, 0..40)
    EXPECT_TRUE(Near(at(79, 39), 255, 0, 0, 255));
    EXPECT_TRUE(Near(at(82, 10), 0, 0, 0, 0));        // between the shapes: clear
    EXPECT_TRUE(Near(at(20, 70), 0, 255, 0, 255));    // the ellipse takes the bound colour
    EXPECT_TRUE(Near(at(1, 51), 0, 0, 0, 0));         // outside the ellipse, inside its box
    EXPECT_TRUE(Near(at(64, 54), 255, 255, 0, 255));  // inside the triangle
    EXPECT_TRUE(Near(at(96, 86), 0, 0, 0, 0));        // beyond its diagonal
    // A translucent group is one layer: where its two rectangles overlap it is not darker.
    EXPECT_TRUE(Near(at(110, 20), 0, 0, 255, 128));
    EXPECT_TRUE(Near(at(130, 20), 0, 0, 255, 128));
    // The artboard clips: the rectangle that leaves it stops at its edge (200 x 100 in the frame).
    EXPECT_TRUE(Near(at(190, 90), 255, 255, 255, 255));
    // The text draws some white pixels in its box (x 120.., y 50..).
    int white = 0;
    for (int y = 50; y < 90; ++y)
    {
        for (int x = 120; x < 180; ++x)
        {
            white += at(x, y).a > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(white, 50);
    // A larger frame (the old image is gone now) shows the clipped edge.
    const auto beyond = frame.Draw(running, Transform2D::Scale(2.0, 2.0), 300, 150);
    EXPECT_TRUE(Near(PixelAt(beyond.pixels, beyond.stride, 199, 99), 255, 255, 255, 255));
    EXPECT_TRUE(Near(PixelAt(beyond.pixels, beyond.stride, 250, 120), 0, 0, 0, 0));
}

TEST(RenderContext, AFrameThatRepeatsThePreviousOneIsNotRasterisedNorChanged)
{
    VuiTest::Running running(VuiTest::Import(Picture));
    running.scene->AdvanceAndApply(0.0f);
    Frame frame;
    const Transform2D place = Transform2D::Translation(5.0, 5.0);
    EXPECT_TRUE(frame.Draw(running, place).changed);
    EXPECT_EQ(frame.context.RasterizedFrames(), 1u);

    // Same state, same place: nothing is drawn and the image is the same.
    running.scene->AdvanceAndApply(0.1f);
    auto image = frame.Draw(running, place);
    EXPECT_FALSE(image.changed);
    EXPECT_EQ(frame.context.RasterizedFrames(), 1u);
    EXPECT_TRUE(Near(PixelAt(image.pixels, image.stride, 10, 10), 255, 0, 0, 255));  // still the picture

    // Each kind of difference draws again: a property, a place, a missing draw, a size.
    running.Property("shade").SetColor(0xFF0000FFu);
    running.scene->AdvanceAndApply(0.0f);
    image = frame.Draw(running, place);
    EXPECT_TRUE(image.changed);
    EXPECT_TRUE(Near(PixelAt(image.pixels, image.stride, 15, 40), 0, 0, 255, 255));
    EXPECT_FALSE(frame.Draw(running, place).changed);
    EXPECT_TRUE(frame.Draw(running, Transform2D::Translation(6.0, 5.0)).changed);

    frame.context.BeginFrame(200, 100, 0);  // nothing drawn this frame
    image = frame.context.EndFrame();
    EXPECT_TRUE(image.changed);
    EXPECT_TRUE(Near(PixelAt(image.pixels, image.stride, 10, 10), 0, 0, 0, 0));
    EXPECT_TRUE(frame.Draw(running, place, 120, 60).changed);
    EXPECT_EQ(frame.context.RasterizedFrames(), 5u);
}

TEST(RenderContext, DrawsOutsideAFrameOrWithAFlatTransformAreIgnored)
{
    VuiTest::Running running(VuiTest::Import(Picture));
    Frame frame;
    running.scene->Draw(frame.context.GetRenderer());  // no frame begun
    EXPECT_EQ(frame.context.EndFrame().pixels, nullptr);
    const auto image = frame.Draw(running, Transform2D::Scale(0.0, 2.0));  // a zero viewport side
    EXPECT_TRUE(Near(PixelAt(image.pixels, image.stride, 0, 0), 0, 0, 0, 0));
    frame.context.BeginFrame(0, 0, 0);
    running.scene->Draw(frame.context.GetRenderer());
    EXPECT_EQ(frame.context.EndFrame().pixels, nullptr);
}

TEST(RenderContext, TheFrameKeepsWhatItDrewAliveWhenTheArtboardGoes)
{
    Frame frame;
    {
        VuiTest::Running running(VuiTest::Import(Picture));
        running.scene->AdvanceAndApply(0.0f);
        frame.Draw(running, Transform2D());
    }
    // The next frame compares with (and may redraw) the previous frame's draws; they outlive the artboard.
    frame.context.BeginFrame(200, 100, 0);
    VuiTest::Running other(VuiTest::Import(Picture));
    other.scene->AdvanceAndApply(0.0f);
    other.scene->Draw(frame.context.GetRenderer());
    EXPECT_TRUE(frame.context.EndFrame().changed);
}
}  // namespace
