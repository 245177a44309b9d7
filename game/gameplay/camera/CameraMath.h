#pragma once
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"

// Easing and blending shared by the camera components.
namespace CameraMath
{
// Exponential approach of the goal: current + (goal - current) x clamp(1 - exp(-rate x dt), 0, 1); the goal
// itself when the rate or the step is not positive.
float DampTowards(float current, float goal, float rate, float dt);
CommonUtilities::Vector3<float> DampTowardsVector3(const CommonUtilities::Vector3<float>& current,
                                                   const CommonUtilities::Vector3<float>& goal, float rate,
                                                   float dt);
// All sixteen elements blended (t clamped to [0, 1]), then the three axis rows normalised each on its own
// (no re-orthogonalisation); the rows' fourth components and the position row keep the blend.
CommonUtilities::Matrix4x4<float> LerpTransform(const CommonUtilities::Matrix4x4<float>& a,
                                                const CommonUtilities::Matrix4x4<float>& b, float t);
// The length by the processor's reciprocal-square-root estimate without refinement (relative error below
// 1/2000); 0 for a zero vector.
float FastLength(const CommonUtilities::Vector3<float>& v);
// The orbit orientation Rx(pitch) x Ry(yaw): forward (cos pitch sin yaw, -sin pitch, cos pitch cos yaw).
CommonUtilities::Matrix4x4<float> OrbitRotation(float pitch, float yaw);
// Turns the transform toward the point: forward = normalise(point - position), right = normalise(world up x
// forward), up = forward x right; the position stays. A zero vector normalises to zero.
void LookAt(CommonUtilities::Matrix4x4<float>& transform, const CommonUtilities::Vector3<float>& point);
// Two-dimensional gradient noise in [-1, 1] (the camera shake's source): integer-hashed corner gradients,
// blended with the quintic fade.
float GradientNoise2D(float x, float y);
}  // namespace CameraMath
