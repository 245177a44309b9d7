/*
 * Drives one audio service from two threads, 200 rounds each, and expects that no instance
 * creation, start or one-shot is refused. Both threads add to one atomic counter, which is read
 * after the join. The event table is static, so it is cleared before and after the test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "AudioTestSupport.h"
#include "engine/core/audio/Audio.h"

namespace
{
// The level-loading thread builds components that create and start their sound instances while the main
// loop plays one-shots, steers parameters, moves the listener and updates, all on OpenAL Soft's output.
TEST(AudioThreadingTest, LoaderAndMainLoopShareTheService)
{
    Kiv::Audio::EventTable.clear();
    Kiv::Tests::TestAudioAssets assets;
    Kiv::Tests::InstallTestHooks(assets.Root());
    Kiv::Audio audio;
    audio.Init();
    // A failed ASSERT returns from the test, so these run before the thread starts: destroying a
    // joinable std::thread ends the program.
    ASSERT_EQ(audio.GetLastResult(), 0);
    ASSERT_TRUE(audio.RegisterEvent("event:/Music", 1));
    ASSERT_TRUE(audio.RegisterEvent("event:/Player/Jump", 13));
    ASSERT_TRUE(audio.RegisterEvent("event:/Player/Glide Loop", 12));
    ASSERT_TRUE(audio.RegisterEvent("event:/Enemy/Footstep", 30));

    constexpr int kRounds = 200;
    std::atomic<int> failures{0};
    std::thread loader(
        [&]
        {
            Actor enemy;
            for (int i = 0; i < kRounds; ++i)
            {
                // Round 0 creates 12 and stops it with 0; round 1 creates 30 and stops it with 1.
                const Kiv::AudioHandle handle = audio.CreateInstance(i % 2 == 0 ? 12 : 30);
                enemy.transform.SetPosition({float(i), 0.0f, 0.0f});
                if (!handle.IsValid() || !audio.StartInstance(handle, &enemy))
                {
                    ++failures;
                    continue;
                }
                audio.SetParameter(handle, "Loop", 0.0f);
                audio.StopInstance(handle, i % 2);
            }
        });
    Actor camera;
    audio.SetListener(&camera);
    for (int i = 0; i < kRounds; ++i)
    {
        if (!audio.PlayOneShot(13))
        {
            ++failures;
        }
        audio.SetGlobalParameter("Lowpass", float(i % 2));
        audio.SetBusVolume("bus:/SFX", 0.5f);
        audio.UpdateListener();
        audio.Update();
    }
    // The loader holds references to this function's locals, so it must end before they go.
    loader.join();
    EXPECT_EQ(failures.load(), 0);
    Kiv::AudioHooks::Reset();
    Kiv::Audio::EventTable.clear();
}
}  // namespace
