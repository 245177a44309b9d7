/*
 * Builds the camera rig by adding components to one actor and then wiring them together.
 * AddCameraComponents has to run first, because the other two steps look the components up and use
 * them without a null check. FollowPlayer readies the orbit before it switches the controller to
 * orbit mode, and AddCollisionSweep reads its settings from the orbit.
 */
#include "game/gameplay/camera/CameraRig.h"

#include "engine/world/Actor.h"
#include "game/gameplay/camera/CameraAssistComponent.h"
#include "game/gameplay/camera/CameraCinematicComponent.h"
#include "game/gameplay/camera/CameraCollisionComponent.h"
#include "game/gameplay/camera/CameraControllerComponent.h"
#include "game/gameplay/camera/CameraFollowComponent.h"
#include "game/gameplay/camera/CameraFreeComponent.h"
#include "game/gameplay/camera/CameraOrbitComponent.h"
#include "game/gameplay/player/PlayerStateComponent.h"

namespace
{
// The orbit camera looks at the player's chest and widens from 55 to 70 degrees as it looks down.
const CommonUtilities::Vector3<float> PlayerLookOffset{0.0f, 190.0f, 0.0f};
constexpr float OrbitMinFov = 55.0f;
constexpr float OrbitMaxFov = 70.0f;
}  // namespace

namespace CameraRig
{
void AddCameraComponents(Actor& camera)
{
    camera.AddComponent<CameraControllerComponent>();
    camera.AddComponent<CameraOrbitComponent>();
    camera.AddComponent<CameraFollowComponent>();
    camera.AddComponent<CameraFreeComponent>();
    camera.AddComponent<CameraCinematicComponent>();
    camera.AddComponent<CameraAssistComponent>();
}

void FollowPlayer(Actor& camera, Actor& player, float mouseSensitivity)
{
    auto* orbit = camera.GetComponent<CameraOrbitComponent>();
    // The offset comes before the target because SetFollowTarget places the camera with it. Yaw
    // and pitch come after, replacing whatever angles were stored.
    orbit->SetTargetOffset(PlayerLookOffset);
    orbit->SetFollowTarget(&player);
    orbit->SetFovRange(OrbitMinFov, OrbitMaxFov);
    orbit->AlignYawToTarget();
    orbit->ResetPitch();
    orbit->myMouseSensitivity = mouseSensitivity;
    camera.GetComponent<CameraControllerComponent>()->SetMode(CameraMode::Orbit);
    auto* assist = camera.GetComponent<CameraAssistComponent>();
    assist->SetPlayerState(player.GetComponent<PlayerStateComponent>());
    assist->SetEnabled(true);
}

void AddCollisionSweep(Actor& camera, Actor* player)
{
    const auto* orbit = camera.GetComponent<CameraOrbitComponent>();
    auto* collision = camera.AddComponent<CameraCollisionComponent>();
    collision->myTarget = player;
    // Offset and reach are read from the orbit at this moment, so the sweep matches the look point
    // only once FollowPlayer has set the offset.
    collision->SetTargetOffset(orbit->myOffset);
    collision->mySweepDistance = orbit->myMaxDistance;
}
}  // namespace CameraRig
