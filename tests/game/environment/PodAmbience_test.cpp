#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "GameTestSupport.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/audio/Audio.h"
#include "engine/world/Actor.h"
#include "game/SoundEvents.h"
#include "game/gameplay/objects/CrewmatePodComponent.h"

namespace
{
using Call = Kiv::Platform::Audio::RecordingBackend::Call;

class PodAmbience : public testing::Test
{
protected:
    void SetUp() override
    {
        recording = services.RegisterRecordingAudio();
        InitializeSoundEvents();
        recording->ClearRecords();
    }

    // Voices started looping and voices released since the last call.
    std::set<std::uint32_t> Looping()
    {
        std::set<std::uint32_t> voices;
        for (const auto& record : recording->Records())
        {
            if (record.call == Call::PlayVoice && record.flag)
            {
                voices.insert(record.voice);
            }
        }
        return voices;
    }
    std::set<std::uint32_t> Released()
    {
        Kiv::ServiceRegistry::Get<Kiv::Audio>()->Update();
        std::set<std::uint32_t> voices;
        for (const auto& record : recording->Records())
        {
            if (record.call == Call::ReleaseVoice)
            {
                voices.insert(record.voice);
            }
        }
        return voices;
    }

    GameTest::EngineServices services{GameTest::EngineServices::Renderer::DeviceOnly};
    Kiv::Platform::Audio::RecordingBackend* recording = nullptr;
};

// A pod starts its looping ambience when it is made; a pod that goes unopened with its level stops it, so
// it does not go on playing in the next level.
TEST_F(PodAmbience, UnopenedPodStopsItsAmbienceWhenItGoes)
{
    auto pod = std::make_unique<Actor>();
    pod->AddComponent<CrewmatePodComponent>();
    Kiv::ServiceRegistry::Get<Kiv::Audio>()->Update();
    const std::set<std::uint32_t> looping = Looping();
    ASSERT_EQ(looping.size(), 1u);
    EXPECT_TRUE(Released().empty());
    pod.reset();
    EXPECT_EQ(Released(), looping);
}

// Opening lets the ambience fade; the pod's first update after opening stops it at once with the break.
TEST_F(PodAmbience, OpenedPodStopsItsAmbienceWithTheBreak)
{
    auto pod = std::make_unique<Actor>();
    auto* component = pod->AddComponent<CrewmatePodComponent>();
    Kiv::ServiceRegistry::Get<Kiv::Audio>()->Update();
    const std::set<std::uint32_t> looping = Looping();
    ASSERT_EQ(looping.size(), 1u);
    component->Activate();
    component->Update(1.0f / 60.0f);
    EXPECT_TRUE(component->breakSoundPlayed);
    const std::set<std::uint32_t> released = Released();
    EXPECT_TRUE(released.contains(*looping.begin()));
}
}  // namespace
