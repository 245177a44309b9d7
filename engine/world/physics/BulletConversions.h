#pragma once
#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"
#include "engine/world/physics/PhysicsPose.h"

// Conversions between the engine's maths types and Bullet's. Bullet's quaternions use the same
// rotation sense as ours (x, y, z, w with w the scalar part), so no axis or sign changes are needed.
namespace Kiv::Bullet
{
inline btVector3 ToBullet(const CommonUtilities::Vector3<float>& v)
{
    return {v.x, v.y, v.z};
}
inline CommonUtilities::Vector3<float> FromBullet(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBullet(const CommonUtilities::Quaternion<float>& q)
{
    return {q.x, q.y, q.z, q.w};
}
inline CommonUtilities::Quaternion<float> FromBullet(const btQuaternion& q)
{
    return {q.w(), q.x(), q.y(), q.z()};
}
inline btTransform ToBullet(const PhysicsPose& pose)
{
    return btTransform(ToBullet(pose.rotation), ToBullet(pose.position));
}
inline PhysicsPose FromBullet(const btTransform& t)
{
    return {FromBullet(t.getRotation()), FromBullet(t.getOrigin())};
}
}  // namespace Kiv::Bullet
