// Videos on llvmpipe through headless EGL with the renderer started on the build's staged assets: pictures
// uploaded into the GL texture through the write-discard mapping, and the playing picture drawn over the
// back buffer by the frame's video pass, both read back and compared with the clip's pattern.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "VideoTestClips.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/RHIDevice.h"
#include "engine/render/Texture.h"
#include "engine/render/video/VideoManager.h"
#include "engine/render/video/VideoTexture.h"
#include "platform/gpu/Gpu.h"
#include "platform/gpu/Views.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace
{

// The client area has the clip's shape at twice its size, so the picture covers all of it.
constexpr std::uint32_t Width = 2 * VideoTest::SmallWidth;
constexpr std::uint32_t Height = 2 * VideoTest::SmallHeight;
constexpr float Period = 1.0f / VideoTest::SmallRate;

class VideoDraw : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(RenderTest::UseStagedAssets());
        GraphicsEngine& graphics = GraphicsEngine::GetInstance();
        if (!graphics.IsInitialized())
        {
            ASSERT_TRUE(graphics.InitializeHeadless(Kiv::Gpu::BackendKind::Gl, Width, Height, false))
                << Kiv::Gpu::LastErrorMessage();
        }
    }

    static Kiv::Gpu::Device& Device() { return *GraphicsEngine::GetInstance().GetDevice()->GetDevice(); }

    static VideoTest::Texels ReadTexture(const VideoTexture& video)
    {
        VideoTest::Texels texels;
        texels.width = video.GetTextureWidth();
        texels.height = video.GetTextureHeight();
        texels.pitch = static_cast<std::size_t>(texels.width) * 4;
        EXPECT_EQ(Device().ReadBack(*video.GetTexture()->resource, 0, &texels.bytes), Kiv::Gpu::Result::Ok)
            << Kiv::Gpu::LastErrorMessage();
        return texels;
    }

    // Clears the back buffer to a colour the pattern does not have, records the service's draw, executes
    // it and reads the back buffer back.
    static VideoTest::Texels DrawFrame(Kiv::VideoManager& manager)
    {
        GraphicsEngine& graphics = GraphicsEngine::GetInstance();
        GraphicsCommandList list;
        EXPECT_TRUE(graphics.InitCommandList("Video test", list));
        Texture& back = graphics.GetBackBuffer();
        const float clear[4] = {0.2f, 0.4f, 0.6f, 1.0f};
        std::copy(std::begin(clear), std::end(clear), back.clearColour);
        list.SetRenderTarget(&back, nullptr);
        list.ClearRenderTarget(back);
        manager.Render(list);
        list.Finish();
        graphics.ExecuteCommandList(list);
        VideoTest::Texels frame;
        frame.width = Width;
        frame.height = Height;
        frame.pitch = static_cast<std::size_t>(Width) * 4;
        EXPECT_EQ(Device().ReadBack(*back.renderTargetView->GetTexture(), 0, &frame.bytes),
                  Kiv::Gpu::Result::Ok);
        return frame;
    }
};

TEST_F(VideoDraw, EachDuePictureReachesTheGpuTexture)
{
    VideoTexture video;
    ASSERT_TRUE(video.Open(VideoTest::SilentClip(), false));
    video.Rewind();
    video.Play(false);
    video.Update(Period);
    EXPECT_TRUE(VideoTest::ShowsFrame(ReadTexture(video), VideoTest::SmallWidth, VideoTest::SmallHeight, 0));
    video.Update(3.0f * Period);
    EXPECT_TRUE(VideoTest::ShowsFrame(ReadTexture(video), VideoTest::SmallWidth, VideoTest::SmallHeight, 3));
}

TEST_F(VideoDraw, ThePlayingPictureCoversTheBackBufferInItsOwnColours)
{
    Kiv::VideoManager manager;
    ASSERT_TRUE(manager.AddVideo("Intro", VideoTest::SilentClip()));
    const auto cleared = [](const VideoTest::Texels& frame)
    {
        const ClipPattern::Rgb c = frame.At(Width / 2, Height / 2);
        return c.r == 51 && c.g == 102 && c.b == 153;
    };
    // Registered but not playing: nothing is drawn.
    EXPECT_TRUE(cleared(DrawFrame(manager)));

    manager.Play("Intro");
    manager.Update(6.0f * Period);  // pictures 0 to 5
    // The sRGB texture is decoded when sampled and encoded again for the back buffer, so the picture keeps
    // the colours it was decoded with (mid grey shows how close the two conversions come).
    const VideoTest::Texels frame = DrawFrame(manager);
    EXPECT_TRUE(VideoTest::ShowsFrame(frame, Width, Height, 5));
    EXPECT_EQ(VideoTest::FrameIndex(frame, Width, Height), 5);

    // Once the video has ended nothing is drawn any more.
    for (int i = 0; i < VideoTest::SmallFrames && manager.GetCurrentVideo() != nullptr; ++i)
    {
        manager.Update(Period);
    }
    ASSERT_EQ(manager.GetCurrentVideo(), nullptr);
    EXPECT_TRUE(cleared(DrawFrame(manager)));
}

}  // namespace
