#pragma once
#include <gtest/gtest.h>

#include <vector>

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
// The camera's pitch is the look input's: the same angle through the rotation and back, within this.
inline constexpr float SamePitchDegrees = 0.01f;

// The point lies in the camera's picture: inside the frustum's four side planes and past the near plane.
bool InView(Actor& camera, const CommonUtilities::Vector3<float>& point);
// The share of the player's body (its surface's corners) that is in the picture.
float PlayerShareInView(Actor& camera, const PlayerBody& body, const Actor& player);
// The player is in the picture: a fair share of its body, as when seen past its shoulder.
bool SeesPlayer(Actor& camera, const PlayerBody& body, const Actor& player);
// Some static body comes closer to the camera than its near plane.
bool InsideAStaticBody(const Actor& camera);
// Something static that is not thin (thin things are drawn see-through) stands between the camera and the
// point.
bool HiddenBehindStatic(const Actor& camera, const CommonUtilities::Vector3<float>& point,
                        const Actor* ignore);
// Positive looking down.
float PitchDegrees(const Actor& camera);
// Where a player stands (its foot) with its back to a thing of the level, its axis `gap` off the thing's
// face: the face found by a ray at knee height from the heading (degrees from +z toward +x) toward `aim`
// across the ground (the thing's own place when zero), the foot on the ground there (a ship's pad stands
// above the meadow). Fails when no face is found, or something else stands in front of the thing.
::testing::AssertionResult FootInFrontOf(const Actor& thing, const CommonUtilities::Vector3<float>& aim,
                                         float awayDegrees, float gap, CommonUtilities::Vector3<float>& foot);
// Where a player stands (its foot) under things of the level that hang over the ground (a floating
// platform, the raised side of a tilted hull and its engine): of the places on a grid under their bounds
// where the player's body has room and the underside of one of them stands between `lowest` and `highest`
// over the ground, the one nearest the middle of their bounds across the ground. Fails where there is none.
// Where a player stands (its foot) on the ground below the point, with room for its body there. Fails where
// there is no ground, or no room.
::testing::AssertionResult FootBelow(const CommonUtilities::Vector3<float>& point,
                                     CommonUtilities::Vector3<float>& foot);
::testing::AssertionResult FootUnder(const std::vector<Actor*>& things, float lowest, float highest,
                                     CommonUtilities::Vector3<float>& foot);
}  // namespace CameraView
}  // namespace GameTest
