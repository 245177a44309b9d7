#pragma once

class Actor;

// The camera rig of a playable level, built on the level's camera actor in three steps so that a level
// set-up can start its opening cinematic between the second and the third.
namespace CameraRig
{
// The controller, orbit, follow, free, cinematic and assist components, in that order.
void AddCameraComponents(Actor& camera);
// The orbit follows the player's chest (field of view 55 to 70 degrees as it looks down, yaw behind the
// player, level pitch, the mouse sensitivity given), the controller switches to orbit and the assist
// watches the player's state.
void FollowPlayer(Actor& camera, Actor& player, float mouseSensitivity);
// The collision sweep, the rig's last component, toward the player (none: no target).
void AddCollisionSweep(Actor& camera, Actor* player);
}  // namespace CameraRig
