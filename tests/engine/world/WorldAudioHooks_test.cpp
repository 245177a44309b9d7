/*
 * Installs the world's audio hooks and calls them as the audio service would: one copies out an
 * actor's transform, the other reports the velocity of its character controller, if it has one.
 */
#include "engine/world/WorldAudioHooks.h"

#include <gtest/gtest.h>

#include "engine/core/audio/AudioHooks.h"
#include "engine/world/Actor.h"
#include "engine/world/components/PhysXCharacterControllerComponent.h"

TEST(WorldAudioHooks, TheAudioServiceReadsActorTransformsAndControllerVelocities)
{
    // The hooks are shared static state: resetting them before and after keeps one test's hooks
    // from reaching another.
    Kiv::AudioHooks::Reset();
    Kiv::InstallWorldAudioHooks();
    const Kiv::AudioHooks& hooks = Kiv::AudioHooks::Current();

    Actor camera;
    camera.transform.SetPosition({1, 2, 3});
    CommonUtilities::Matrix4x4<float> read;
    ASSERT_TRUE(hooks.actorTransform(camera, read));
    EXPECT_EQ(read, camera.transform);
    CommonUtilities::Vector3<float> velocity{7.0f, 7.0f, 7.0f};
    EXPECT_FALSE(hooks.controllerVelocity(camera, velocity)) << "no controller: the listener stands still";

    Actor player;
    auto* controller = player.AddComponent<PhysXCharacterControllerComponent>();
    controller->SetVelocity({120.0f, -981.0f, 5.0f});
    ASSERT_TRUE(hooks.controllerVelocity(player, velocity));
    EXPECT_EQ(velocity.x, 120.0f);
    EXPECT_EQ(velocity.y, -981.0f);
    EXPECT_EQ(velocity.z, 5.0f);
    Kiv::AudioHooks::Reset();
}
