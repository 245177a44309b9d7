/*
 * Sweeps a sphere, capsule, box or convex mesh through the active physics scene and reports what
 * it touches. Both public methods go through RunSweep, which builds the Bullet shape, gathers
 * overlaps at the start pose with a contact test, then gathers hits along the path with a convex
 * sweep. Both callbacks feed Record, which merges the results by object, while SceneQueryFilter
 * picks the bodies that take part. The sorted list is reused by each thread, so entries must be
 * copied out, as Fill does, before that thread sweeps again.
 */
#include "engine/world/physics/SweepQuery.h"

#include <BulletCollision/CollisionShapes/btUniformScalingShape.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/core/ServiceRegistry.h"
#include "engine/world/physics/BulletConversions.h"
#include "engine/world/physics/ConvexMesh.h"
#include "engine/world/physics/PhysicsInterface.h"
#include "engine/world/physics/PhysicsObject.h"
#include "engine/world/physics/PhysicsScene.h"
#include "engine/world/physics/SceneQueryFilter.h"

namespace
{
struct SweepHit
{
    float distance;
    btVector3 position;
    btVector3 normal;
    const Kiv::PhysicsObject* object;
};

// One entry per touched object, keeping its nearest touch.
void Record(std::vector<SweepHit>& hits, const SweepHit& hit)
{
    // One object can report many times, for instance once per triangle of a mesh. With touches at
    // 3, 1 and 2 the entry ends at 1. The comparison is strict, so an overlap already stored at 0
    // is kept when the sweep reports the same object.
    for (SweepHit& existing : hits)
    {
        if (existing.object == hit.object)
        {
            if (hit.distance < existing.distance)
            {
                existing = hit;
            }
            return;
        }
    }
    hits.push_back(hit);
}

bool Sees(const Kiv::SceneQueryFilter& filter, const btBroadphaseProxy* proxy)
{
    const Kiv::PhysicsObject* object =
        Kiv::PhysicsObject::FromCollisionObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    // Collision objects that lead to no PhysicsObject are skipped, so recorded hits have an object
    // to sort by.
    return object != nullptr && filter.Blocks(*object);
}

class AllSweepCallback final : public btCollisionWorld::ConvexResultCallback
{
public:
    AllSweepCallback(const Kiv::SceneQueryFilter& filter, std::vector<SweepHit>& hits, float distance)
        : filter(filter), hits(hits), distance(distance)
    {
    }

    // Replaces Bullet's own group and mask test, leaving the decision to the filter.
    bool needsCollision(btBroadphaseProxy* proxy) const override { return Sees(filter, proxy); }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        // Bullet may hand over the normal in the hit object's space; only the rotation is applied,
        // as a direction has no position.
        const btVector3 normal =
            normalInWorldSpace
                ? result.m_hitNormalLocal
                : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        // The fraction runs from 0 to 1 along the path, so 0.25 of an 8 unit sweep gives distance
        // 2. Despite its name, the hit point of a convex sweep is in world space.
        Record(hits, {result.m_hitFraction * distance, result.m_hitPointLocal, normal.normalized(),
                      Kiv::PhysicsObject::FromCollisionObject(result.m_hitCollisionObject)});
        // Keep the whole sweep length open so every shape along it reports.
        return m_closestHitFraction;
    }

private:
    const Kiv::SceneQueryFilter& filter;
    std::vector<SweepHit>& hits;
    float distance;
};

class OverlapCallback final : public btCollisionWorld::ContactResultCallback
{
public:
    OverlapCallback(const Kiv::SceneQueryFilter& filter, std::vector<SweepHit>& hits,
                    const btCollisionObject* probe, const btVector3& normal)
        : filter(filter), hits(hits), probe(probe), normal(normal)
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override { return Sees(filter, proxy); }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override
    {
        // A negative distance means penetration; shapes that merely touch or lie close do not
        // count as overlapping at the start.
        if (point.getDistance() >= 0.0f)
        {
            return 0.0f;
        }
        // Bullet may pass the probe as either side, so the other object and the point on its
        // surface are chosen to match.
        const bool probeIsA = a->getCollisionObject() == probe;
        const btCollisionObject* other = probeIsA ? b->getCollisionObject() : a->getCollisionObject();
        Record(hits, {0.0f, probeIsA ? point.getPositionWorldOnB() : point.getPositionWorldOnA(), normal,
                      Kiv::PhysicsObject::FromCollisionObject(other)});
        return 0.0f;
    }

private:
    const Kiv::SceneQueryFilter& filter;
    std::vector<SweepHit>& hits;
    const btCollisionObject* probe;
    btVector3 normal;
};

// Runs the sweep and fills the per-thread hit list, sorted by distance (ties by creation order).
// Returns null when the query cannot run.
std::vector<SweepHit>* RunSweep(const SweepQuery& query, int queryFlags)
{
    Kiv::PhysicsInterface* physics = Kiv::ServiceRegistry::Get<Kiv::PhysicsInterface>();
    Kiv::PhysicsScene* scene = physics != nullptr ? physics->GetActiveScene() : nullptr;
    // Kinds above 3 stop here, which lets the default case below stand for the convex mesh.
    if (scene == nullptr || query.shapeKind > 3)
    {
        return nullptr;
    }
    // The shapes live on the stack: no allocation per query.
    std::optional<btSphereShape> sphere;
    std::optional<btCapsuleShapeX> capsule;
    std::optional<btBoxShape> box;
    std::optional<btUniformScalingShape> convex;
    btConvexShape* shape = nullptr;
    switch (query.shapeKind)
    {
        case 0:
            // Written as a negated comparison so that NaN is refused along with zero and negative
            // sizes.
            if (!(query.radius > 0.0f))
            {
                return nullptr;
            }
            shape = &sphere.emplace(query.radius);
            break;
        case 1:
            if (!(query.radius > 0.0f) || !(query.height >= 0.0f))
            {
                return nullptr;
            }
            // Bullet's height excludes the round caps: radius 0.5 and height 2 reach 1.5 from the
            // centre along x. A height of 0 is accepted.
            shape = &capsule.emplace(query.radius, query.height);
            break;
        case 2:
            if (!(query.boxHalfExtents.x > 0.0f) || !(query.boxHalfExtents.y > 0.0f) ||
                !(query.boxHalfExtents.z > 0.0f))
            {
                return nullptr;
            }
            shape = &box.emplace(Kiv::Bullet::ToBullet(query.boxHalfExtents));
            break;
        default:
            if (query.convexMesh == nullptr || !(query.convexScale > 0.0f))
            {
                return nullptr;
            }
            // The wrapper scales the mesh's shared shape for this query without changing it for
            // other users.
            shape = &convex.emplace(&query.convexMesh->GetShape(), query.convexScale);
            break;
    }

    // Clearing keeps the capacity, so later sweeps on the thread seldom allocate. The returned
    // pointer refers to this list.
    static thread_local std::vector<SweepHit> hits;
    hits.clear();
    const Kiv::SceneQueryFilter filter(query.ignore, query.filterMode, queryFlags);
    const float length = std::sqrt(query.direction.LengthSqr());
    // A zero direction must not be divided by its length; it leaves a zero vector, and only the
    // overlap test runs.
    const btVector3 dir =
        length > 0.0f ? Kiv::Bullet::ToBullet(query.direction / length) : btVector3(0, 0, 0);
    btQuaternion rotation = Kiv::Bullet::ToBullet(query.rotation);
    // A quaternion of zero length cannot be normalised, so it counts as no rotation.
    if (rotation.length2() <= 0.0f)
    {
        rotation = btQuaternion::getIdentity();
    }
    rotation.normalize();
    const btTransform start(rotation, Kiv::Bullet::ToBullet(query.origin));

    // Shapes overlapped at the start.
    btCollisionObject probe;
    probe.setCollisionShape(shape);
    probe.setWorldTransform(start);
    // Overlaps have no surface hit along the path, so their normal is set to point back against
    // the sweep.
    OverlapCallback overlaps(filter, hits, &probe, -dir);
    scene->GetWorld().contactTest(&probe, overlaps);

    const float distance = query.distance;
    // A zero, negative, infinite or NaN distance skips the sweep and leaves just the initial
    // overlaps.
    if (length > 0.0f && distance > 0.0f && std::isfinite(distance))
    {
        const btTransform end(rotation, start.getOrigin() + dir * distance);
        AllSweepCallback sweep(filter, hits, distance);
        scene->GetWorld().convexSweepTest(shape, start, end, sweep, 0.0f);
    }
    // Several overlaps often share distance 0; comparing ids gives them a repeatable order.
    std::sort(hits.begin(), hits.end(),
              [](const SweepHit& a, const SweepHit& b) {
                  return a.distance != b.distance ? a.distance < b.distance
                                                  : a.object->GetId() < b.object->GetId();
              });
    return &hits;
}

void Fill(QueryHit& out, const SweepHit& hit)
{
    out.hit = true;
    out.distance = hit.distance;
    out.position = Kiv::Bullet::FromBullet(hit.position);
    out.normal = Kiv::Bullet::FromBullet(hit.normal);
    out.actor = hit.object != nullptr ? hit.object->GetOwner() : nullptr;
    out.body = hit.object;
}
}  // namespace

bool SweepQuery::Sweep(QueryHit& out, int queryFlags) const
{
    // Null means the query could not run and an empty list means nothing was touched; both leave
    // out unchanged.
    const std::vector<SweepHit>* hits = RunSweep(*this, queryFlags);
    if (hits == nullptr || hits->empty())
    {
        return false;
    }
    Fill(out, hits->front());
    return true;
}

bool SweepQuery::SweepMultiple(QueryHit* out, std::size_t capacity, std::size_t& count, int queryFlags) const
{
    count = 0;
    if (out == nullptr || capacity == 0)
    {
        return false;
    }
    const std::vector<SweepHit>* hits = RunSweep(*this, queryFlags);
    if (hits == nullptr)
    {
        return false;
    }
    for (const SweepHit& hit : *hits)
    {
        // The list is sorted, so a full buffer drops the farthest hits: 1, 2 and 5 with capacity 2
        // give 1 and 2.
        if (count == capacity)
        {
            break;
        }
        Fill(out[count++], hit);
    }
    return count > 0;
}
