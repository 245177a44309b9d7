// Labels made, rescaled and removed on a loading thread while the main thread updates and draws them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "RiveTestSupport.h"
#include "engine/render/rive/DebugTextManager.h"
#include "engine/world/Scene.h"
#include "platform/vui/RenderContext.h"

namespace
{
// Runs one DebugTextManager from two threads at once: a loader adds 200 labels, writes each one's
// scale and removes every third, while the main thread keeps updating and drawing frames. An
// atomic flag ends the frame loop, and the join comes before the count is read, so the final
// checks see a settled list.
class DebugTextThreadingTest : public RiveTest::InterfaceTest
{
};

TEST_F(DebugTextThreadingTest, ALoadingThreadAddsAndRemovesLabelsWhileTheMainThreadDrawsThem)
{
    UseSampleAssets();
    Kiv::RiveContext& context = RegisterContext(160, 90);
    Scene scene;
    ProvideCameraScene(scene, 160, 90);

    Kiv::DebugTextManager manager;
    ASSERT_TRUE(manager.Initialize("Rive/debugtext.riv", "text"));
    std::atomic<bool> done{false};
    std::thread loader(
        [&]
        {
            for (int i = 0; i < 200; ++i)
            {
                Kiv::DebugTextLabel* label = manager.AddText(
                    "label " + std::to_string(i), {static_cast<float>(i % 20) - 10.0f, 0.0f, 100.0f});
                label->scale = 0.5f;
                if (i % 3 == 0)
                {
                    manager.RemoveText(label);
                }
            }
            done = true;
        });
    int frames = 0;
    // At least three frames are drawn even when the loader finishes first.
    while (!done || frames < 3)
    {
        context.BeginFrame(160, 90);
        manager.Update(0.016f);
        manager.Draw();
        context.GetRenderContext()->EndFrame();
        ++frames;
    }
    loader.join();
    // The removals at i = 0, 3, ..., 198 take 67 of the 200 labels, which leaves 133.
    EXPECT_EQ(manager.GetLabelCount(), 133u);
    manager.Clear();
    manager.Update(0.0f);
    EXPECT_EQ(manager.GetLabelCount(), 0u);
}
}  // namespace
