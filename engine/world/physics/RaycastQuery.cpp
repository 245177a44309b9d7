/*
 * Casts a ray through the active physics scene and reports the closest body that the query filter
 * lets block it. Raycast checks its input, then hands Bullet a callback that asks the filter about
 * each candidate before its shape is tested. When it returns false, the caller's hit record is
 * left untouched.
 */
#include "engine/world/physics/RaycastQuery.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "engine/core/ServiceRegistry.h"
#include "engine/world/physics/BulletConversions.h"
#include "engine/world/physics/PhysicsInterface.h"
#include "engine/world/physics/PhysicsObject.h"
#include "engine/world/physics/PhysicsScene.h"
#include "engine/world/physics/SceneQueryFilter.h"

namespace
{
class FilteredRayCallback final : public btCollisionWorld::ClosestRayResultCallback
{
public:
    FilteredRayCallback(const btVector3& from, const btVector3& to, const Kiv::SceneQueryFilter& filter)
        : ClosestRayResultCallback(from, to), filter(filter)
    {
    }

    // Replaces Bullet's group and mask test rather than adding to it, so the filter alone decides,
    // even for triggers, whose broadphase mask is 0.
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const Kiv::PhysicsObject* object = Kiv::PhysicsObject::FromCollisionObject(
            static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return object != nullptr && filter.Blocks(*object);
    }

private:
    // Held by reference: the filter has to outlive the callback, as the local in Raycast does.
    const Kiv::SceneQueryFilter& filter;
};
}  // namespace

bool RaycastQuery::Raycast(QueryHit& out, int queryFlags) const
{
    Kiv::PhysicsInterface* physics = Kiv::ServiceRegistry::Get<Kiv::PhysicsInterface>();
    Kiv::PhysicsScene* scene = physics != nullptr ? physics->GetActiveScene() : nullptr;
    if (scene == nullptr)
    {
        return false;
    }
    const float length = std::sqrt(direction.LengthSqr());
    // The negated comparisons also turn away NaN, and an infinite range is refused because the ray
    // needs a finite end point.
    if (!(length > 0.0f) || !(maxDistance > 0.0f) || !std::isfinite(maxDistance))
    {
        return false;
    }
    // With a unit direction, maxDistance alone sets the reach, however long the given vector is.
    const CommonUtilities::Vector3<float> dir = direction / length;
    const btVector3 from = Kiv::Bullet::ToBullet(origin);
    const btVector3 to = Kiv::Bullet::ToBullet(origin + dir * maxDistance);
    const Kiv::SceneQueryFilter filter(ignore, filterMode, queryFlags);
    FilteredRayCallback callback(from, to, filter);
    scene->GetWorld().rayTest(from, to, callback);
    if (!callback.hasHit())
    {
        return false;
    }
    const Kiv::PhysicsObject* object = Kiv::PhysicsObject::FromCollisionObject(callback.m_collisionObject);
    out.hit = true;
    // The fraction runs from 0 at the origin to 1 at the end point, so 0.25 of a 500 cm ray is 125
    // cm.
    out.distance = callback.m_closestHitFraction * maxDistance;
    out.position = Kiv::Bullet::FromBullet(callback.m_hitPointWorld);
    out.normal = Kiv::Bullet::FromBullet(callback.m_hitNormalWorld.normalized());
    out.actor = object != nullptr ? object->GetOwner() : nullptr;
    out.body = object;
    return true;
}
