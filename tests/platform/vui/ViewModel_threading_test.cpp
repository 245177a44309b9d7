// Properties written from a loading thread while the main thread advances and draws the scene.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "VuiTestFiles.h"
#include "platform/vui/RenderContext.h"

namespace
{
TEST(ViewModelThreading, WritesFromAnotherThreadMeetAnAdvancingScene)
{
    VuiTest::Running running(VuiTest::Import(VuiTest::OneArtboard(
        R"({"name": "Main", "properties": [{"name": "count", "kind": "number"}, {"name": "text", "kind": "string"},
                                           {"name": "seen", "kind": "number"}]})",
        R"("nodes": [{"type": "text", "name": "t", "size": 8}],
           "bindings": [{"node": "t", "attribute": "text", "property": "text"}],
           "rules": [{"on": {"change": "count"}, "do": [{"set": "seen", "value": 1}]}])")));
    Kiv::Vui::RenderContext context;
    // Atomic because the writer sets it while the main thread polls it.
    std::atomic<bool> done{false};
    std::thread writer(
        [&]
        {
            for (int i = 1; i <= 2000; ++i)
            {
                // Each round writes count before text, so an advance may fall between the two and
                // see them from different rounds.
                running.Property("count").SetNumber(static_cast<float>(i));
                running.Property("text").SetString(std::to_string(i));
            }
            done = true;
        });
    // The number of frames depends on scheduling and may be zero, so the values are checked only
    // after the loop.
    while (!done)
    {
        context.BeginFrame(64, 16, 0);
        running.scene->AdvanceAndApply(0.016f);
        running.scene->Draw(context.GetRenderer());
        context.EndFrame();
    }
    // The writer uses locals by reference, so it must end before they go; destroying a joinable
    // std::thread would also terminate the program.
    writer.join();
    // Picks up writes that came after the loop's last advance; without it the node could still
    // show an older text.
    running.scene->AdvanceAndApply(0.0f);
    EXPECT_EQ(running.Property("count").GetNumber(), 2000.0f);
    EXPECT_EQ(running.Node("t").text, "2000");
    EXPECT_EQ(running.Property("seen").GetNumber(), 1.0f);
}
}  // namespace
