// Pictures uploaded into a real GL texture through the write-discard mapping, read back from the GPU.
#include <gtest/gtest.h>

#include "VideoTestClips.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/RHIDevice.h"
#include "engine/render/Texture.h"
#include "engine/render/video/VideoTexture.h"
#include "platform/gpu/Gpu.h"

namespace
{

// The graphics engine is a process-wide singleton shared by the tests here, while each test opens
// its own VideoTexture.
class VideoUpload : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        GraphicsEngine& graphics = GraphicsEngine::GetInstance();
        // An engine that is already initialised is reused as it stands; otherwise a headless GL
        // one is started.
        if (!graphics.IsInitialized())
        {
            ASSERT_TRUE(graphics.InitializeHeadless(Kiv::Gpu::BackendKind::Gl, 64, 64, false))
                << Kiv::Gpu::LastErrorMessage();
        }
    }

    static VideoTest::Texels ReadTexture(const VideoTexture& video)
    {
        VideoTest::Texels texels;
        texels.width = video.GetTextureWidth();
        texels.height = video.GetTextureHeight();
        // Rows are taken as tightly packed, four bytes per texel, so a texture 320 texels wide has
        // a pitch of 1280. The width is the texture's, which may exceed the video's.
        texels.pitch = static_cast<std::size_t>(texels.width) * 4;
        Kiv::Gpu::Device& device = *GraphicsEngine::GetInstance().GetDevice()->GetDevice();
        EXPECT_EQ(device.ReadBack(*video.GetTexture()->resource, 0, &texels.bytes), Kiv::Gpu::Result::Ok)
            << Kiv::Gpu::LastErrorMessage();
        return texels;
    }
};

TEST_F(VideoUpload, EachDuePictureReachesTheGpuTexture)
{
    VideoTexture video;
    ASSERT_TRUE(video.Open(VideoTest::SilentClip(), false));
    video.Rewind();
    video.Play(false);
    const float period = 1.0f / VideoTest::SmallRate;
    video.Update(period);
    EXPECT_TRUE(VideoTest::ShowsFrame(ReadTexture(video), VideoTest::SmallWidth, VideoTest::SmallHeight, 0));
    // The first period showed picture 0, so three more in a single step make picture 3 due,
    // passing over 1 and 2.
    video.Update(3.0f * period);
    EXPECT_TRUE(VideoTest::ShowsFrame(ReadTexture(video), VideoTest::SmallWidth, VideoTest::SmallHeight, 3));
}

}  // namespace
