// The interface render context on real GL (llvmpipe through headless EGL): the "Rive_CTX" texture follows
// resizes, a flush uploads the frame image in the texture's byte order (premultiplied), an unchanged frame
// is not uploaded again, and the splash drawn through its scene matches its reference images.
#include "engine/render/rive/RiveContext.h"

#include <gtest/gtest.h>

#include "ReferenceImage.h"
#include "RiveTestSupport.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/Texture.h"
#include "engine/render/rive/RiveScene.h"
#include "platform/vui/ArtboardInstance.h"
#include "platform/vui/File.h"
#include "platform/vui/Renderer.h"
#include "platform/vui/SceneInstance.h"
#include "platform/vui/ViewModelInstance.h"
#include "tests/platform/gpu/GpuTestHelpers.h"

namespace
{
using Kiv::Gpu::Test::PixelAt;
using Kiv::Gpu::Test::Rgba;

class RiveContextTest : public RiveTest::InterfaceTest
{
protected:
    RiveContextTest() : InterfaceTest(Kiv::Gpu::BackendKind::Gl) {}

    std::vector<std::uint8_t> ReadTexture(Kiv::RiveContext& context)
    {
        return Kiv::Gpu::Test::ReadPixels(*gpu.device.GetDevice(), *context.GetTexture()->resource);
    }
};

bool Near(const Rgba& pixel, const Rgba& expected)
{
    for (int i = 0; i < 4; ++i)
    {
        if (std::abs(pixel[i] - expected[i]) > 1)
        {
            return false;
        }
    }
    return true;
}

TEST_F(RiveContextTest, TheTextureFollowsResizesAndWithoutItFlushDoesNothing)
{
    ASSERT_TRUE(gpu.initialized);
    Kiv::RiveContext& context = RegisterContext(64, 32);
    ASSERT_NE(context.GetTexture(), nullptr);
    const auto& desc = context.GetTexture()->resource->Desc();
    EXPECT_EQ(desc.width, 64u);
    EXPECT_EQ(desc.height, 32u);
    EXPECT_EQ(static_cast<std::uint32_t>(desc.format), 28u);
    EXPECT_EQ(desc.bindFlags, 40u);
    EXPECT_EQ(context.GetTexture()->resource->DebugName(), "Rive_CTX_T2D");
    EXPECT_NE(context.GetTexture()->shaderResourceView, nullptr);
    EXPECT_NE(context.GetTexture()->renderTargetView, nullptr);

    context.Resize(0, 0);  // no texture can be made: no render target until a later resize
    EXPECT_EQ(context.GetTexture(), nullptr);
    EXPECT_EQ(context.GetRenderTarget(), nullptr);
    context.BeginFrame(64, 32);
    context.Flush();
    context.Flush();  // even without a begun frame
    EXPECT_EQ(context.GetUploadCount(), 0u);

    context.Resize(1, 1);
    ASSERT_NE(context.GetTexture(), nullptr);
    EXPECT_EQ(context.GetTexture()->resource->Desc().width, 1u);
    const Texture* sized = context.GetTexture();
    context.Resize(1, 1);  // the same size again keeps the texture
    EXPECT_EQ(context.GetTexture(), sized);
    context.BeginFrame(1, 1);
    context.Flush();
    EXPECT_EQ(context.GetUploadCount(), 1u);
    EXPECT_EQ(context.GetRenderTarget()->texture, context.GetTexture());

    // A frame begun at another size than the texture is not shown.
    context.BeginFrame(2, 2);
    context.Flush();
    EXPECT_EQ(context.GetUploadCount(), 1u);
}

TEST_F(RiveContextTest, FlushUploadsPremultipliedRgbaAndSkipsAnUnchangedFrame)
{
    ASSERT_TRUE(gpu.initialized);
    Kiv::RiveContext& context = RegisterContext(64, 32);
    const std::string text = R"({"format": "vui", "version": 1,
      "viewModels": [{"name": "M", "properties": [{"name": "tint", "kind": "color", "value": "#ff0000"}]}],
      "artboards": [{"name": "A", "width": 64, "height": 32, "viewModel": "M",
        "nodes": [{"type": "rect", "name": "left", "width": 32, "height": 32},
                  {"type": "rect", "x": 32, "width": 32, "height": 32, "fill": "#0000ff80"}],
        "bindings": [{"node": "left", "attribute": "fill", "property": "tint"}]}]})";
    std::string error;
    auto file = Kiv::Vui::File::Import(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                       "t.riv", &error);
    ASSERT_NE(file, nullptr) << error;
    auto artboard = file->DefaultArtboard();
    auto scene = artboard->DefaultScene();
    auto instance = file->DefaultViewModelInstance(*artboard);
    artboard->BindViewModelInstance(instance, nullptr);
    scene->BindViewModelInstance(instance, nullptr);
    const auto frame = [&]
    {
        context.BeginFrame(64, 32);
        scene->AdvanceAndApply(0.016f);
        scene->Draw(*context.GetRenderer());
        context.Flush();
    };

    frame();
    EXPECT_EQ(context.GetUploadCount(), 1u);
    auto pixels = ReadTexture(context);
    EXPECT_TRUE(Near(PixelAt(pixels, 64, 10, 10), Rgba{255, 0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(pixels, 64, 50, 10), Rgba{0, 0, 128, 128}));  // premultiplied

    frame();
    frame();
    EXPECT_EQ(context.GetUploadCount(), 1u);  // nothing changed: no upload

    instance->FindProperty("tint")->SetColor(0xFF00FF00u);
    frame();
    EXPECT_EQ(context.GetUploadCount(), 2u);
    pixels = ReadTexture(context);
    EXPECT_TRUE(Near(PixelAt(pixels, 64, 10, 10), Rgba{0, 255, 0, 255}));

    // A resize to the texture's own size keeps it and what it shows; a new texture (a resize to another
    // size and back) gets the unchanged frame again.
    context.Resize(64, 32);
    frame();
    EXPECT_EQ(context.GetUploadCount(), 2u);
    EXPECT_TRUE(Near(PixelAt(ReadTexture(context), 64, 10, 10), Rgba{0, 255, 0, 255}));
    context.Resize(32, 32);
    context.Resize(64, 32);
    frame();
    EXPECT_EQ(context.GetUploadCount(), 3u);
    EXPECT_TRUE(Near(PixelAt(ReadTexture(context), 64, 10, 10), Rgba{0, 255, 0, 255}));
}

// A looping animation on a part of the interface that does not show (a hidden page, a page faded out, a
// hidden node) changes nothing on the picture: no frame is uploaded for it. Showing the part uploads the
// frame with the animated node where the animation has it by then, and while it shows every step uploads.
TEST_F(RiveContextTest, AnAnimationOffThePictureUploadsNothingUntilItShows)
{
    ASSERT_TRUE(gpu.initialized);
    Kiv::RiveContext& context = RegisterContext(64, 32);
    const std::string text = R"({"format": "vui", "version": 1,
      "viewModels": [{"name": "M", "properties": [{"name": "pageShown", "kind": "boolean"},
        {"name": "pageOpacity", "kind": "number", "value": 1}, {"name": "barShown", "kind": "boolean"}]}],
      "artboards": [{"name": "A", "width": 64, "height": 32, "viewModel": "M",
        "nodes": [{"type": "group", "name": "page", "children": [
                    {"type": "rect", "name": "bar", "width": 8, "height": 32, "fill": "#ff0000"}]}],
        "bindings": [{"node": "page", "attribute": "visible", "property": "pageShown"},
                     {"node": "page", "attribute": "opacity", "property": "pageOpacity"},
                     {"node": "bar", "attribute": "visible", "property": "barShown"}],
        "timelines": [{"name": "sweep", "duration": 1, "loop": true, "autoplay": true,
          "tracks": [{"node": "bar", "attribute": "x", "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 40}]}]}]}]})";
    struct Case
    {
        const char* name;
        bool pageShown;
        float pageOpacity;
        bool barShown;
        const char* reveal;  // the property that shows the bar when set to true (or 1)
    };
    const Case cases[] = {
        {"hidden page", false, 1.0f, true, "pageShown"},
        {"transparent page", true, 0.0f, true, "pageOpacity"},
        {"hidden bar", true, 1.0f, false, "barShown"},
    };
    std::string error;
    auto file = Kiv::Vui::File::Import(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                       "t.riv", &error);
    ASSERT_NE(file, nullptr) << error;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto artboard = file->DefaultArtboard();
        auto scene = artboard->DefaultScene();
        auto instance = file->DefaultViewModelInstance(*artboard);
        artboard->BindViewModelInstance(instance, nullptr);
        scene->BindViewModelInstance(instance, nullptr);
        instance->FindProperty("pageShown")->SetBool(c.pageShown);
        instance->FindProperty("pageOpacity")->SetNumber(c.pageOpacity);
        instance->FindProperty("barShown")->SetBool(c.barShown);
        const auto frame = [&]
        {
            context.BeginFrame(64, 32);
            scene->AdvanceAndApply(0.1f);
            scene->Draw(*context.GetRenderer());
            context.Flush();
        };
        context.Resize(32, 32);  // a new texture: the first frame of each case is uploaded
        context.Resize(64, 32);
        frame();
        const std::uint64_t first = context.GetUploadCount();
        for (int i = 0; i < 4; ++i)
        {
            frame();  // the bar moves 4 units a frame, off the picture
        }
        EXPECT_EQ(context.GetUploadCount(), first);
        EXPECT_TRUE(Near(PixelAt(ReadTexture(context), 64, 4, 10), Rgba{0, 0, 0, 0}));

        // Half a second in, the bar stands at x = 20.
        const auto reveal = instance->FindProperty(c.reveal);
        if (std::string_view(c.reveal) == "pageOpacity")
        {
            reveal->SetNumber(1.0f);
        }
        else
        {
            reveal->SetBool(true);
        }
        context.BeginFrame(64, 32);
        scene->AdvanceAndApply(0.0f);
        scene->Draw(*context.GetRenderer());
        context.Flush();
        EXPECT_EQ(context.GetUploadCount(), first + 1);
        auto pixels = ReadTexture(context);
        EXPECT_TRUE(Near(PixelAt(pixels, 64, 24, 10), Rgba{255, 0, 0, 255}));
        EXPECT_TRUE(Near(PixelAt(pixels, 64, 16, 10), Rgba{0, 0, 0, 0}));
        EXPECT_TRUE(Near(PixelAt(pixels, 64, 4, 10), Rgba{0, 0, 0, 0}));
        frame();
        frame();
        EXPECT_EQ(context.GetUploadCount(), first + 3);  // on the picture, every step shows
        EXPECT_TRUE(Near(PixelAt(ReadTexture(context), 64, 30, 10), Rgba{255, 0, 0, 255}));
    }
}

TEST_F(RiveContextTest, TheSplashMatchesItsReferenceImagesAtTwoTimes)
{
    ASSERT_TRUE(gpu.initialized);
    UseSampleAssets();
    constexpr std::uint32_t Width = 640;
    constexpr std::uint32_t Height = 360;
    Kiv::RiveContext& context = RegisterContext(Width, Height);
    Kiv::RiveScene splash;
    splash.Load("Rive/splash.riv");
    ASSERT_NE(splash.GetScene(), nullptr);
    splash.SetViewport(Width, Height);
    const auto runUntil = [&](float seconds)
    {
        while (splash.GetScene()->ElapsedSeconds() < seconds - 0.001f)
        {
            context.BeginFrame(Width, Height);
            splash.Update(0.1f);
            context.Flush();
        }
    };
    runUntil(0.4f);
    EXPECT_TRUE(RenderTest::MatchesReferenceImage(ReadTexture(context), Width, Height, "RiveSplash_0400ms"));
    runUntil(2.0f);
    EXPECT_TRUE(RenderTest::MatchesReferenceImage(ReadTexture(context), Width, Height, "RiveSplash_2000ms"));
}
}  // namespace
