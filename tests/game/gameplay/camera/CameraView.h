#pragma once
#include "engine/core/math/Vector3.h"

class Actor;

namespace GameTest
{
class PlayerBody;

// What the camera shows, measured as the game draws it: its picture on the game's 1600 x 900 window with
// the field of view the orbit camera set, its near plane against the static bodies and the player's body.
namespace CameraView
{
// The camera's near plane: closer than this to a surface, the camera sees it cut open.
inline constexpr float NearPlane = 1.0f;

// The point lies in the camera's picture: inside the frustum's four side planes and past the near plane.
bool InView(Actor& camera, const CommonUtilities::Vector3<float>& point);
// The player's helmet, neck or chest is in the picture.
bool SeesPlayer(Actor& camera, const PlayerBody& body, const Actor& player);
// Some static body comes closer to the camera than its near plane.
bool InsideAStaticBody(const Actor& camera);
// Something static that is not thin (thin things are drawn see-through) stands between the camera and the
// point.
bool HiddenBehindStatic(const Actor& camera, const CommonUtilities::Vector3<float>& point,
                        const Actor* ignore);
// Positive looking down.
float PitchDegrees(const Actor& camera);
}  // namespace CameraView
}  // namespace GameTest
