#pragma once
#include "engine/core/math/Vector3.h"

class Actor;
class NavigationGraph;
class Scene;
struct QueryHit;

// What the enemy code asks of the world, in one place: rays, the current scene and its navigation graph,
// the player, the frame time of the engine's timer and the engine's fast distance.
namespace AIWorld
{
using Point = CommonUtilities::Vector3<float>;

// The closest static or dynamic hit along the ray, ignoring one actor; false without a hit or an active
// physics scene.
bool CastRay(const Point& origin, const Point& direction, float length, const Actor* ignore, QueryHit& hit);
// The scene the scene provider publishes; null when there is none.
Scene* CurrentScene();
// The current scene's navigation graph; null without a scene.
NavigationGraph* Graph();
// The first actor tagged "player" of the current scene; null when there is none.
Actor* FindPlayer();
// The engine timer's frame time (0 without an engine): what turning is measured in.
float FrameTime();
// The 3-D distance by the reciprocal-square-root estimate.
float Distance(const Point& a, const Point& b);
}  // namespace AIWorld
