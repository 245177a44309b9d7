// The level visuals set from a level-loading thread while the main thread records frames: the setters
// and the frame share the textures and the fog under one lock, so every frame sees a whole setting.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "RenderTestSupport.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/GraphicsEngine.h"
#include "platform/gpu/CommandList.h"
#include "platform/gpu/Gpu.h"

namespace
{

TEST(LevelVisuals, SettersOnTheLoadingThreadWhileTheMainThreadRecordsFrames)
{
    ASSERT_TRUE(RenderTest::UseStagedAssets());
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    ASSERT_TRUE(graphics.InitializeHeadless(Kiv::Gpu::BackendKind::Null, 64, 36, false))
        << Kiv::Gpu::LastErrorMessage();
    const Kiv::Gpu::Object* volumeBuffer =
        graphics.GetConstantBuffer(ConstantBufferSlot::Volume)->buffer.get();

    constexpr int Settings = 40;
    std::atomic<bool> done{false};
    std::thread loader(
        [&]
        {
            for (int i = 1; i <= Settings; ++i)
            {
                graphics.SetSkybox(i % 2 == 0 ? "Textures/T_EN_Cubemap_01.dds"
                                              : "Textures/T_EN_Cubemap_03.dds");
                graphics.SetCubemap("Textures/T_EN_Cubemap_03.dds");
                graphics.SetColorGradingLut("Textures/LUT1.dds");
                // Height and density belong together: a frame must never see one without the other.
                graphics.SetFog(static_cast<float>(i), static_cast<float>(i) * 1000.0f);
            }
            done = true;
        });

    int frames = 0;
    int torn = 0;
    RenderList empty;
    while (!done || frames < 3)
    {
        GraphicsCommandList list;
        ASSERT_TRUE(graphics.InitCommandList("Visuals test", list));
        graphics.RenderFrame(list, CommonUtilities::Matrix4x4<float>(), CommonUtilities::Matrix4x4<float>(),
                             CommonUtilities::Matrix4x4<float>(), empty, {0, 0, 0, 1}, 57.3f);
        list.Finish();
        for (const Kiv::Gpu::Command& c : list.GetRecorded()->Commands())
        {
            if (c.type == Kiv::Gpu::CommandType::UpdateBuffer && c.object == volumeBuffer)
            {
                VolumeBufferRecord record;
                std::memcpy(&record, c.data, sizeof(record));
                torn += record.fogHeight != record.fogDensity * 1000.0f &&
                                !(record.fogDensity == 0.075f && record.fogHeight == 10000.0f)
                            ? 1
                            : 0;
            }
        }
        graphics.ExecuteCommandList(list);
        ++frames;
    }
    loader.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(graphics.GetFogDensity(), static_cast<float>(Settings));
    EXPECT_EQ(graphics.GetFogHeight(), Settings * 1000.0f);
    EXPECT_NE(graphics.GetColorGradingLut(), nullptr);
    EXPECT_EQ(graphics.GetSkybox(), graphics.LoadTexture("Textures/T_EN_Cubemap_01.dds"));
    // An empty path keeps what is there; a texture that cannot be loaded empties the slot.
    graphics.SetSkybox("");
    EXPECT_NE(graphics.GetSkybox(), nullptr);
    graphics.SetSkybox("Textures/NoSuchSky.dds");
    EXPECT_EQ(graphics.GetSkybox(), nullptr);
    graphics.Shutdown();
}

}  // namespace
