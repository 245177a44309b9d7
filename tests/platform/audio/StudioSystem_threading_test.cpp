#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "AudioTestFiles.h"
#include "platform/audio/StudioSystem.h"

using namespace Kiv::Platform::Audio;

namespace
{
// The main loop plays, steers and updates while a loading thread creates and starts its own instances,
// all on one system through OpenAL Soft's output. The system's clock is the main loop's: a sixtieth of a
// second a round, whatever the machine takes for one.
TEST(StudioSystemThreadingTest, TwoThreadsShareOneSystem)
{
    Kiv::Tests::TempFolder folder;
    Kiv::Tests::WriteStandardSounds(folder.Path());
    Kiv::Tests::WriteText(folder / "Master.bank", Kiv::Tests::StandardBankText());
    std::atomic<double> now{0.0};
    SystemSettings settings;
    settings.clock = [&now] { return now.load(); };
    std::unique_ptr<StudioSystem> system;
    ASSERT_EQ(StudioSystem::Create(kLayerVersion, system, settings), Result::Ok);
    ASSERT_EQ(system->Initialize(16), Result::Ok);
    BankHandle bank;
    ASSERT_EQ(system->LoadBankFile((folder / "Master.bank").string(), bank), Result::Ok);

    EventDescriptionHandle shortEvent;
    EventDescriptionHandle loopEvent;
    ASSERT_EQ(system->GetEvent("event:/Short", shortEvent), Result::Ok);
    ASSERT_EQ(system->GetEvent("event:/Loop", loopEvent), Result::Ok);

    constexpr int kRounds = 300;
    std::atomic<int> failures{0};
    std::thread loader(
        [&]
        {
            for (int i = 0; i < kRounds; ++i)
            {
                EventInstanceHandle instance;
                if (system->CreateInstance(loopEvent, instance) != Result::Ok ||
                    system->StartInstance(instance) != Result::Ok)
                {
                    ++failures;
                    continue;
                }
                Attributes3D at;
                at.position = {float(i), 0.0f, 0.0f};
                system->SetInstance3DAttributes(instance, at);
                system->StopInstance(instance, i % 2 == 0 ? StopMode::Immediate : StopMode::AllowFadeOut);
                system->ReleaseInstance(instance);
                BusHandle bus;
                if (system->GetBus("bus:/SFX", bus) == Result::Ok)
                {
                    system->SetBusVolume(bus, float(i % 10) / 10.0f);
                }
            }
        });
    for (int i = 0; i < kRounds; ++i)
    {
        EventInstanceHandle instance;
        if (system->CreateInstance(shortEvent, instance) != Result::Ok ||
            system->StartInstance(instance) != Result::Ok || system->ReleaseInstance(instance) != Result::Ok)
        {
            ++failures;
        }
        system->SetGlobalParameter("Lowpass", float(i % 2), false);
        Attributes3D listener;
        listener.position = {0.0f, float(i), 0.0f};
        system->SetListenerAttributes(0, listener);
        now = now.load() + 1.0 / 60.0;
        if (system->Update() != Result::Ok)
        {
            ++failures;
        }
    }
    loader.join();
    EXPECT_EQ(failures.load(), 0);
    // Everything was released; what has not ended yet ends within the longest fade (a second), so an
    // update after it frees every instance.
    now = now.load() + 1.0;
    ASSERT_EQ(system->Update(), Result::Ok);
    EXPECT_EQ(system->InstanceCount(), 0);
}
}  // namespace
