// Sound instances that gameplay objects keep for their whole life (a pod's ambience, the glide's loop) are
// given up when the object goes: every level load makes these objects again, and an instance kept by the
// sound service for each of them would pile up for as long as the game runs.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GameTestSupport.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/audio/Audio.h"
#include "engine/world/Actor.h"
#include "game/SoundEvents.h"
#include "game/gameplay/objects/CrewmatePodComponent.h"
#include "game/gameplay/player/GlideAbility.h"

namespace
{
class KeptSoundInstances : public testing::Test
{
protected:
    void SetUp() override
    {
        services.RegisterRecordingAudio();
        InitializeSoundEvents();
        audio = Kiv::ServiceRegistry::Get<Kiv::Audio>();
        ASSERT_NE(audio->GetSystem(), nullptr);
    }

    // Instances the sound system holds once it has freed what it could.
    int LiveInstances()
    {
        audio->Update();
        return audio->GetSystem()->InstanceCount();
    }

    GameTest::EngineServices services{GameTest::EngineServices::Renderer::DeviceOnly};
    Kiv::Audio* audio = nullptr;
};

// An owner made as a level load makes it: what keeps it alive, and the handle of its instance.
struct Owner
{
    const char* name;
    std::function<std::shared_ptr<void>(Kiv::AudioHandle& handle)> make;
};

TEST_F(KeptSoundInstances, GoWithTheObjectThatKeptThem)
{
    const std::vector<Owner> owners = {
        {"pod",
         [](Kiv::AudioHandle& handle)
         {
             auto pod = std::make_shared<Actor>();
             handle = pod->AddComponent<CrewmatePodComponent>()->ambience;
             return pod;
         }},
        {"glide ability",
         [](Kiv::AudioHandle& handle)
         {
             auto glide = std::make_shared<GlideAbility>();
             handle = glide->GetLoop();
             return glide;
         }},
    };
    for (const Owner& owner : owners)
    {
        SCOPED_TRACE(owner.name);
        const int before = LiveInstances();
        // Three level loads' worth.
        for (int load = 0; load < 3; ++load)
        {
            Kiv::AudioHandle handle = Kiv::AudioHandle::Invalid();
            std::shared_ptr<void> made = owner.make(handle);
            ASSERT_TRUE(handle.IsValid());
            EXPECT_EQ(LiveInstances(), before + 1);
            made.reset();
            EXPECT_EQ(LiveInstances(), before) << "load " << load;
            EXPECT_FALSE(audio->StopInstance(handle, 1)) << "the service no longer holds it";
        }
    }
}
}  // namespace
