#include "engine/world/WorldAudioHooks.h"

#include <gtest/gtest.h>

#include "engine/core/audio/AudioHooks.h"
#include "engine/world/Actor.h"

TEST(WorldAudioHooks, TheAudioServiceReadsActorTransforms)
{
    Kiv::AudioHooks::Reset();
    Kiv::InstallWorldAudioHooks();
    Actor actor;
    actor.transform.SetPosition({1, 2, 3});
    CommonUtilities::Matrix4x4<float> read;
    ASSERT_TRUE(Kiv::AudioHooks::Current().actorTransform(actor, read));
    EXPECT_EQ(read, actor.transform);
    Kiv::AudioHooks::Reset();
}
