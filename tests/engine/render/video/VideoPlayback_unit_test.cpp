// Videos and the video service on the GPU layer's null backend, which keeps what was uploaded into a
// texture: opening, the texture, pacing by the frame period, the end of the stream with its events,
// progress, replaying and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VideoTestClips.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/EngineEvents.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/RHIDevice.h"
#include "engine/render/Texture.h"
#include "engine/render/video/VideoDecoder.h"
#include "engine/render/video/VideoManager.h"
#include "engine/render/video/VideoTexture.h"
#include "platform/gpu/Gpu.h"

namespace
{
using VideoTest::Texels;

// Kept as double so that a multiple such as 2.5 * Period is rounded to float only once, where it
// is passed to Update.
constexpr double Period = 1.0 / VideoTest::SmallRate;

// The engine and its null device are shared by the whole suite, while googletest builds a new
// fixture for each test, so every test begins with no recorded events.
class VideoPlayback : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The engine is a singleton, so it is initialised only if nothing earlier in this process
        // has done so.
        GraphicsEngine& graphics = GraphicsEngine::GetInstance();
        if (!graphics.IsInitialized())
        {
            ASSERT_TRUE(graphics.InitializeHeadlessDevice(Kiv::Gpu::BackendKind::Null, 64, 64, false));
        }
    }

    void SetUp() override
    {
        // The callback captures this fixture and appends to its events, so the subscription must
        // not outlive the fixture. TearDown therefore unsubscribes before googletest destroys the
        // object.
        listener = Kiv::Event::Subscribe<Kiv::Event::VideoStatusEvent>(
            [this](const Kiv::Event::VideoStatusEvent& event) { events.push_back(event); });
    }
    void TearDown() override { Kiv::Event::Unsubscribe(listener.get()); }

    static Kiv::Gpu::Device& Device() { return *GraphicsEngine::GetInstance().GetDevice()->GetDevice(); }

    // What the video last uploaded into its texture.
    static Texels Uploaded(const VideoTexture& video)
    {
        Texels texels;
        texels.width = video.GetTextureWidth();
        texels.height = video.GetTextureHeight();
        // Four bytes per texel with no padding between rows, so a 2048 texel wide texture has a
        // pitch of 8192 bytes.
        texels.pitch = static_cast<std::size_t>(texels.width) * 4;
        EXPECT_EQ(Device().ReadBack(*video.GetTexture()->resource, 0, &texels.bytes), Kiv::Gpu::Result::Ok);
        return texels;
    }
    // Reads the picture's number back out of the uploaded texels. The video's own size is passed,
    // not the texture's, because the texture is rounded up to powers of two and the pattern fills
    // only the video's part of it.
    static int ShownFrame(const VideoTexture& video)
    {
        return VideoTest::FrameIndex(Uploaded(video), video.GetVideoWidth(), video.GetVideoHeight());
    }
    // The counter belongs to the shared device and keeps what earlier tests added, so tests
    // compare it with a value taken beforehand instead of expecting an absolute number.
    static std::uint64_t Executed() { return Device().Stats().commandsExecuted; }

    std::shared_ptr<Kiv::EventListener<Kiv::Event::VideoStatusEvent>> listener;
    std::vector<Kiv::Event::VideoStatusEvent> events;
};

TEST_F(VideoPlayback, OpenMakesAnIdleVideoWithAPowerOfTwoSrgbTexture)
{
    // Pairs of a size and the texture size expected for it. Exact powers such as 1024 stay as they
    // are, and one more, 1025, goes up to 2048.
    struct Size
    {
        std::int32_t size;
        std::int32_t power;
    };
    for (const Size s : {Size{1, 1}, Size{2, 2}, Size{3, 4}, Size{180, 256}, Size{320, 512}, Size{1024, 1024},
                         Size{1025, 2048}, Size{1080, 2048}, Size{1920, 2048}, Size{4096, 4096}})
    {
        EXPECT_EQ(VideoTexture::PowerOfTwoSize(s.size), s.power) << s.size;
    }

    VideoTexture video;
    // Taken before Open, so the later comparison shows that creating the texture executes no
    // command on the device.
    const std::uint64_t before = Executed();
    ASSERT_TRUE(video.Open(VideoTest::FullHdClip(), false));
    EXPECT_EQ(video.GetVideoWidth(), 1920);
    EXPECT_EQ(video.GetVideoHeight(), 1080);
    EXPECT_EQ(video.GetTextureWidth(), 2048);
    EXPECT_EQ(video.GetTextureHeight(), 2048);
    EXPECT_EQ(video.GetState(), VideoState::Idle);
    EXPECT_FALSE(video.IsPlaying());
    EXPECT_EQ(video.GetElapsed(), 0.0f);
    EXPECT_EQ(Executed(), before) << "nothing is uploaded before the video plays";

    const Texture* texture = video.GetTexture();
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->resource, nullptr);
    ASSERT_NE(texture->shaderResourceView, nullptr);
    const Kiv::Gpu::TextureDesc& desc = texture->resource->Desc();
    EXPECT_EQ(desc.format, Kiv::Gpu::Format::R8G8B8A8_Unorm_Srgb);
    EXPECT_EQ(desc.width, 2048u);
    EXPECT_EQ(desc.height, 2048u);
    // With a single mip level, the subresource 0 that Uploaded reads back is the whole texture.
    EXPECT_EQ(desc.mipLevels, 1u);
    // Dynamic usage with CPU write access is what lets each new picture be written into the same
    // texture by mapping it.
    EXPECT_EQ(desc.usage, Kiv::Gpu::Usage::Dynamic);
    EXPECT_EQ(desc.cpuAccessFlags, Kiv::Gpu::CpuAccess::Write);
    EXPECT_EQ(desc.bindFlags, Kiv::Gpu::BindFlags::ShaderResource);
    EXPECT_EQ(texture->viewport.width, 2048.0f);
    EXPECT_EQ(texture->viewport.height, 2048.0f);
    EXPECT_EQ(texture->viewport.maxDepth, 1.0f);

    // A video opens once.
    EXPECT_FALSE(video.Open(VideoTest::SmallClip(), false));
    // The width is still that of the first clip, so the refused second Open has not replaced
    // anything.
    EXPECT_EQ(video.GetVideoWidth(), 1920);
}

TEST_F(VideoPlayback, FilesWithoutAPictureAreRefused)
{
    // Covers a clip with sound but no picture, a clip cut to its first bytes, plain text, an empty
    // file and a path that does not exist. After a refusal the object must still answer queries,
    // with a null texture and a progress of 0.
    for (const std::filesystem::path& path :
         {VideoTest::SoundOnlyClip(), VideoTest::IndexCutClip(), VideoTest::TextFile(),
          VideoTest::EmptyFile(), VideoTest::MissingFile()})
    {
        VideoTexture video;
        EXPECT_FALSE(video.Open(path, false)) << path;
        EXPECT_EQ(video.GetTexture(), nullptr) << path;
        EXPECT_EQ(video.GetProgress(), 0.0f) << path;
    }
}

TEST_F(VideoPlayback, EachFramePeriodDecodesAndUploadsOnePicture)
{
    VideoTexture video;
    ASSERT_TRUE(video.Open(VideoTest::SilentClip(), false));
    video.Update(1.0f);  // idle: not playing, nothing happens
    EXPECT_EQ(video.GetElapsed(), 0.0f);

    video.Rewind();
    video.Play(false);
    EXPECT_EQ(video.GetState(), VideoState::Playing);
    std::uint64_t before = Executed();
    // Two whole periods fit into 2.5, so pictures 0 and 1 are decoded and half a period stays in
    // the elapsed time for the next update.
    video.Update(static_cast<float>(2.5 * Period));
    EXPECT_EQ(Executed() - before, 2u) << "two uploads";
    EXPECT_EQ(ShownFrame(video), 1) << "pictures 0 and 1 decoded";
    EXPECT_NEAR(video.GetElapsed(), 0.5 * Period, 1e-6);
    // ShownFrame only reads the picture's number. This check also compares the colours and
    // requires the texels outside the picture to be 0.
    EXPECT_TRUE(VideoTest::ShowsFrame(Uploaded(video), VideoTest::SmallWidth, VideoTest::SmallHeight, 1));

    before = Executed();
    // The half period left over plus 0.4 makes 0.9, which is not yet a picture. The 0.2 that
    // follows brings it to 1.1, so picture 2 is uploaded and 0.1 remains.
    video.Update(static_cast<float>(0.4 * Period));
    EXPECT_EQ(Executed(), before);
    video.Update(static_cast<float>(0.2 * Period));
    EXPECT_EQ(Executed() - before, 1u);
    EXPECT_EQ(ShownFrame(video), 2);

    // A long update catches up on every picture that is due.
    video.Update(static_cast<float>(10.0 * Period));
    EXPECT_EQ(ShownFrame(video), 12);

    // Rewinding keeps the time not yet turned into pictures and starts from the first picture.
    const float kept = video.GetElapsed();
    video.Rewind();
    EXPECT_EQ(video.GetState(), VideoState::Idle);
    EXPECT_EQ(video.GetElapsed(), kept);
    EXPECT_EQ(video.GetProgress(), 0.0f);
    video.Play(false);
    // The kept 0.1 plus one period gives 1.1, so exactly one picture is due after the rewind and
    // it is picture 0.
    video.Update(static_cast<float>(Period));
    EXPECT_EQ(ShownFrame(video), 0);
}

TEST_F(VideoPlayback, ALoopingVideoStartsOverAtItsEnd)
{
    VideoTexture video;
    ASSERT_TRUE(video.Open(VideoTest::SilentClip(), false));
    video.Rewind();
    video.Play(true);
    // One period per update shows one picture per update, so the loop stops with the last picture
    // on show and the end not yet noticed. It takes a further update to find that no picture
    // follows.
    for (int i = 0; i < VideoTest::SmallFrames; ++i)
    {
        video.Update(static_cast<float>(Period));
    }
    EXPECT_EQ(ShownFrame(video), VideoTest::SmallFrames - 1);
    EXPECT_EQ(video.GetState(), VideoState::Playing);
    // The end: idle at the start again, the last picture uploaded once more; then the first one.
    video.Update(static_cast<float>(Period));
    EXPECT_EQ(video.GetState(), VideoState::Idle);
    // Between two passes the state is Idle although the video still counts as playing, so the
    // state alone does not tell whether a looping video has stopped.
    EXPECT_TRUE(video.IsPlaying());
    EXPECT_EQ(ShownFrame(video), VideoTest::SmallFrames - 1);
    video.Update(static_cast<float>(Period));
    EXPECT_EQ(ShownFrame(video), 0);
}

TEST_F(VideoPlayback, TheServicePlaysToTheEndAndAnnouncesStartAndEndOnce)
{
    Kiv::VideoManager manager;
    ASSERT_TRUE(manager.AddVideo("Intro", VideoTest::SmallClip()));
    VideoTexture* intro = manager.FindVideo("Intro");
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->GetState(), VideoState::Idle);
    EXPECT_EQ(manager.GetState(), VideoState::Idle);
    EXPECT_EQ(manager.GetProgress(), 0.0f);

    // The second round starts from the Finished state the first one left behind, which shows that
    // Play rewinds a video that has already ended.
    for (int round = 0; round < 2; ++round)
    {
        events.clear();
        manager.Play("Intro");
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].videoName, "Intro");
        // Status 1 announces the start and is raised inside Play itself, before any update. Status
        // 2 announces the end.
        EXPECT_EQ(events[0].status, 1);
        EXPECT_EQ(manager.GetCurrentVideo(), intro);
        EXPECT_EQ(manager.GetCurrentName(), "Intro");
        EXPECT_EQ(manager.GetState(), VideoState::Playing);
        EXPECT_EQ(manager.GetProgress(), 0.0f) << "no picture of the rewound video yet";

        // Frame times of a game running at about 144 frames per second.
        int updates = 0;
        float previous = 0.0f;
        int lastShown = -1;
        // The limit of 1000 updates, almost 7 seconds of playing time, keeps a video that never
        // ends from hanging the test. The event count after the loop would then fail.
        while (manager.GetCurrentVideo() != nullptr && updates < 1000)
        {
            manager.Update(1.0f / 144.0f);
            const float progress = manager.GetProgress();
            EXPECT_GE(progress, 0.0f);
            EXPECT_LE(progress, 1.0f);
            // The update that ends the video clears the current one and drops the progress to 0,
            // so the rising progress and the shown picture are checked only while it is still
            // current.
            if (manager.GetCurrentVideo() != nullptr)
            {
                EXPECT_GE(progress, previous);
                previous = progress;
                lastShown = ShownFrame(*intro);
            }
            ++updates;
        }
        EXPECT_EQ(lastShown, VideoTest::SmallFrames - 1) << "every picture up to the last was shown";
        EXPECT_GT(previous, 0.9f);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[1].videoName, "Intro");
        EXPECT_EQ(events[1].status, 2);
        EXPECT_EQ(manager.GetState(), VideoState::Idle);
        EXPECT_EQ(manager.GetProgress(), 0.0f);
        EXPECT_EQ(manager.GetCurrentName(), "");
        EXPECT_EQ(intro->GetState(), VideoState::Finished);
        // Further updates raise nothing more.
        manager.Update(1.0f);
        EXPECT_EQ(events.size(), 2u);
        EXPECT_EQ(manager.FindVideo("Intro"), intro) << "still registered";
    }
}

TEST_F(VideoPlayback, ANameIsRegisteredOnceAndUnknownNamesStopPlayback)
{
    Kiv::VideoManager manager;
    ASSERT_TRUE(manager.AddVideo("Intro", VideoTest::SilentClip()));
    VideoTexture* intro = manager.FindVideo("Intro");
    manager.Play("Intro");
    // Shows picture 0. The update after the refused registration must then show picture 1, which
    // proves that playback went on without a restart.
    manager.Update(static_cast<float>(Period));

    // A second registration of the name is refused; the playing video is untouched.
    EXPECT_FALSE(manager.AddVideo("Intro", VideoTest::FullHdClip()));
    EXPECT_EQ(manager.FindVideo("Intro"), intro);
    EXPECT_EQ(manager.GetCurrentVideo(), intro);
    EXPECT_EQ(intro->GetVideoWidth(), VideoTest::SmallWidth);
    manager.Update(static_cast<float>(Period));
    EXPECT_EQ(ShownFrame(*intro), 1);

    // Files that do not open leave no entry.
    for (const std::filesystem::path& path : {VideoTest::MissingFile(), VideoTest::TextFile(),
                                              VideoTest::IndexCutClip(), VideoTest::SoundOnlyClip()})
    {
        EXPECT_FALSE(manager.AddVideo("Outro", path)) << path;
        EXPECT_EQ(manager.FindVideo("Outro"), nullptr) << path;
    }

    // Playing a name never added clears the current video and raises nothing.
    events.clear();
    manager.Play("Outro");
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(manager.GetCurrentVideo(), nullptr);
    EXPECT_EQ(manager.GetCurrentName(), "");
    EXPECT_EQ(manager.GetState(), VideoState::Idle);
    EXPECT_EQ(manager.GetProgress(), 0.0f);
}

TEST_F(VideoPlayback, AClipCutInItsDataPlaysWhatItHasAndEnds)
{
    Kiv::VideoManager manager;
    ASSERT_TRUE(manager.AddVideo("Cut", VideoTest::DataCutClip()));
    manager.Play("Cut");
    int updates = 0;
    while (manager.GetCurrentVideo() != nullptr && updates < 100)
    {
        manager.Update(static_cast<float>(Period));
        ++updates;
    }
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].status, 2);
    // A whole clip takes one update per picture and one more to find the end, SmallFrames + 1 in
    // all. Fewer updates mean that the cut clip ended early.
    EXPECT_LT(updates, VideoTest::SmallFrames + 1);
}

TEST_F(VideoPlayback, AListenerMayStartTheNextVideoWhenOneEnds)
{
    Kiv::VideoManager manager;
    ASSERT_TRUE(manager.AddVideo("Intro", VideoTest::SilentClip()));
    ASSERT_TRUE(manager.AddVideo("Outro", VideoTest::SilentClip()));
    // Runs inside manager.Update when "Intro" ends, so Play is called while the manager is still
    // handling that end. The status must be tested as well as the name, because starting "Intro"
    // raises an event with the same name.
    auto chain = Kiv::Event::Subscribe<Kiv::Event::VideoStatusEvent>(
        [&](const Kiv::Event::VideoStatusEvent& event)
        {
            if (event.videoName == "Intro" && event.status == 2)
            {
                manager.Play("Outro");
            }
        });
    manager.Play("Intro");
    // Runs SmallFrames + 1 updates: one for each picture of "Intro" and a last one that finds its
    // end and raises the event. "Outro" must still be current after that update returns.
    for (int i = 0; i <= VideoTest::SmallFrames; ++i)
    {
        manager.Update(static_cast<float>(Period));
    }
    // The callback refers to the local manager, so it is removed before the manager goes out of
    // scope.
    Kiv::Event::Unsubscribe(chain.get());
    EXPECT_EQ(manager.GetCurrentName(), "Outro");
    EXPECT_EQ(manager.GetCurrentVideo(), manager.FindVideo("Outro"));
    EXPECT_EQ(manager.GetState(), VideoState::Playing);
}

}  // namespace
