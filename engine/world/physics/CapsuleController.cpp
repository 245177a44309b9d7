/*
 * Moves an upright capsule through a Bullet world by sweeping it and sliding along what it meets.
 * Move first pushes the capsule out of overlaps, then lets DoMove run its sweeps on a local
 * centre, and stores the position and flags only at the end, when the Bullet object is set to the
 * result as well. The flags stored by one move decide whether the next may lift the capsule over a
 * step. Sweeps and overlap tests share one rule for what blocks, so the capsule is pushed out of
 * the same things that stop it.
 */
#include "engine/world/physics/CapsuleController.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/world/physics/ControllerFilter.h"
#include "engine/world/physics/ControllerHitCallback.h"
#include "engine/world/physics/PhysicsMaterial.h"
#include "engine/world/physics/PhysicsScene.h"
#include "engine/world/physics/RigidActor.h"

namespace Kiv
{
namespace
{
// Gap kept between the capsule and what it touches, so the next sweep does not start in contact.
constexpr float kSkin = 0.05f;
// Bounds the side passes and the down pass alike; motion still left after four sweeps is dropped.
constexpr int kMaxSlideIterations = 4;
constexpr int kMaxRecoverIterations = 4;
const btVector3 kUp(0.0f, 1.0f, 0.0f);

// Shapes that block a controller: not itself, not triggers, not disabled objects, static and dynamic
// shapes as the query flags ask, other controllers as the filter decides.
bool Blocks(const CapsuleController& self, const btCollisionObject* object, std::uint8_t queryFlags,
            ControllerFilter* filter)
{
    const PhysicsObject* other = PhysicsObject::FromCollisionObject(object);
    if (other == nullptr || other == &self || !other->IsCollisionEnabled() || other->IsTrigger())
    {
        return false;
    }
    // With queryFlags 1 only static kinds block, with 2 only the others, with 3 both; with 0
    // nothing does. Controllers have to pass this test before the filter is asked.
    if (other->IsStaticKind() ? (queryFlags & 1) == 0 : (queryFlags & 2) == 0)
    {
        return false;
    }
    if (other->GetKind() == PhysicsObjectKind::Controller && filter != nullptr)
    {
        return filter->filter(self, static_cast<const CapsuleController&>(*other));
    }
    return true;
}

// Finds the nearest blocking hit of a sweep, leaving out surfaces the motion does not run into.
class SweepCallback final : public btCollisionWorld::ClosestConvexResultCallback
{
public:
    // The direction is normalised here, so from and to must differ; Sweep returns early for paths
    // too short for that.
    SweepCallback(const CapsuleController& self, const btVector3& from, const btVector3& to,
                  std::uint8_t queryFlags, ControllerFilter* filter)
        : ClosestConvexResultCallback(from, to),
          self(self),
          direction((to - from).normalized()),
          queryFlags(queryFlags),
          filter(filter)
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return Blocks(self, static_cast<const btCollisionObject*>(proxy->m_clientObject), queryFlags, filter);
    }

    // Returning the unchanged closest fraction drops a hit without shortening the sweep, so
    // surfaces farther on are still found. Walking along (1, 0, 0) over a floor with normal (0, 1,
    // 0) gives a dot product of 0, and the floor is ignored; a wall with normal (-1, 0, 0) gives
    // -1 and counts.
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        const btVector3 normal =
            normalInWorldSpace
                ? result.m_hitNormalLocal
                : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        // A surface the capsule moves away from or along does not block.
        if (normal.dot(direction) >= -1e-4f)
        {
            return m_closestHitFraction;
        }
        return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
    }

private:
    const CapsuleController& self;
    btVector3 direction;
    std::uint8_t queryFlags;
    ControllerFilter* filter;
};

// Gathers from all contacts of one overlap test a single push that moves the capsule out.
class RecoverCallback final : public btCollisionWorld::ContactResultCallback
{
public:
    RecoverCallback(const CapsuleController& self, std::uint8_t queryFlags, ControllerFilter* filter)
        : self(self), queryFlags(queryFlags), filter(filter)
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return Blocks(self, static_cast<const btCollisionObject*>(proxy->m_clientObject), queryFlags, filter);
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper*, int, int) override
    {
        // Bullet reports overlap as a negative distance, so a positive depth is how far the shapes
        // are inside each other.
        const float depth = -point.getDistance();
        if (depth <= 0.0f)
        {
            return 0.0f;
        }
        // The normal points from B to A; push the capsule out of the other object.
        const btVector3 out = a->getCollisionObject() == self.GetCollisionObject() ? point.m_normalWorldOnB
                                                                                   : -point.m_normalWorldOnB;
        const btVector3 push = out * depth;
        // Keep the largest push along each axis direction, so several contacts of one surface do not add up.
        for (int i = 0; i < 3; ++i)
        {
            // Two floor contacts with upward pushes of 0.02 and 0.05 leave 0.05 here, not 0.07.
            if (push[i] > 0.0f)
            {
                positive[i] = std::max(positive[i], push[i]);
            }
            else
            {
                negative[i] = std::min(negative[i], push[i]);
            }
        }
        touched = true;
        return 0.0f;
    }

    // Pushes from opposite sides are kept apart until this sum, so a capsule wedged evenly between
    // two walls gets no push along that axis.
    btVector3 Push() const { return positive + negative; }

    bool touched = false;

private:
    const CapsuleController& self;
    std::uint8_t queryFlags;
    ControllerFilter* filter;
    btVector3 positive{0.0f, 0.0f, 0.0f};
    btVector3 negative{0.0f, 0.0f, 0.0f};
};
}  // namespace

// The first blocking hit of a sweep; distance is measured along the path in world units, not as
// Bullet's fraction.
struct CapsuleController::SweepHit
{
    float distance = 0.0f;
    btVector3 normal;
    btVector3 point;
    const btCollisionObject* object = nullptr;
};

// The arguments of one Move that its helper methods share.
struct CapsuleController::MoveContext
{
    std::uint8_t queryFlags;
    ControllerFilter* filter;
    float minDistance;
};

CapsuleController::CapsuleController(PhysicsScene& scene, const ControllerDesc& desc, std::uint32_t id)
    : PhysicsObject(scene, PhysicsObjectKind::Controller, desc.owner, id),
      radius(desc.radius),
      height(desc.height),
      stepOffset(desc.stepOffset),
      slopeLimit(desc.slopeLimit),
      material(desc.material),
      hitReport(desc.hitReport),
      position{desc.position.x, desc.position.y, desc.position.z},
      shape(std::make_unique<btCapsuleShape>(desc.radius, desc.height)),
      object(std::make_unique<btCollisionObject>())
{
    // The object refers to the shape without owning it, so both live as members of the controller.
    object->setCollisionShape(shape.get());
    object->setCollisionFlags(object->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    object->setActivationState(DISABLE_DEACTIVATION);
    // The cast to the base class matters: the user pointer is untyped, and what is read back from
    // it must be the same type that was stored.
    object->setUserPointer(static_cast<PhysicsObject*>(this));
    if (material != nullptr)
    {
        object->setFriction(material->dynamicFriction);
        object->setRestitution(material->restitution);
    }
    // The transform is set before the object joins the world, so it enters at its start position
    // and not at the origin.
    SyncObject();
    scene.AddToWorld(*this);
}

CapsuleController::~CapsuleController()
{
    // Must happen while the shape and the object still exist; they are freed after this body, and
    // the world would otherwise keep a dangling pointer.
    scene->RemoveFromWorld(*this);
}

btCollisionObject* CapsuleController::GetCollisionObject() const
{
    return object.get();
}

// The flags of the last move stay as they were, so after a teleport from ground the next walking
// move may still be lifted by the step offset.
void CapsuleController::SetPosition(const CommonUtilities::Vector3<double>& centre)
{
    position = centre;
    SyncObject();
    scene->UpdateBounds(*this);
}

void CapsuleController::SetFootPosition(const CommonUtilities::Vector3<double>& foot)
{
    // With radius 0.5, height 1 and contact offset 0.02, a foot at y 0 puts the centre at 1.02.
    // GetFootPosition takes off the same sum, so the two must change together.
    SetPosition({foot.x, foot.y + contactOffset + radius + height * 0.5, foot.z});
}

CommonUtilities::Vector3<double> CapsuleController::GetFootPosition() const
{
    return {position.x, position.y - contactOffset - radius - height * 0.5, position.z};
}

void CapsuleController::SyncObject()
{
    // The position is kept in doubles and narrowed to float for Bullet. The capsule never turns,
    // so the rotation stays identity.
    btTransform t;
    t.setIdentity();
    t.setOrigin(btVector3(static_cast<float>(position.x), static_cast<float>(position.y),
                          static_cast<float>(position.z)));
    object->setWorldTransform(t);
    object->setInterpolationWorldTransform(t);
}

// Casts the capsule along a straight path and fills hit with the nearest blocker. On false, for a
// free path or one no longer than 1e-6, hit keeps its old contents, so callers read it only after
// true.
bool CapsuleController::Sweep(MoveContext& context, const btVector3& from, const btVector3& to,
                              SweepHit& hit) const
{
    const float length = (to - from).length();
    if (length <= 1e-6f)
    {
        return false;
    }
    btTransform start;
    start.setIdentity();
    start.setOrigin(from);
    btTransform end;
    end.setIdentity();
    end.setOrigin(to);
    SweepCallback callback(*this, from, to, context.queryFlags, context.filter);
    scene->GetWorld().convexSweepTest(shape.get(), start, end, callback, 0.0f);
    if (!callback.hasHit())
    {
        return false;
    }
    // A hit at fraction 0.25 of a path 2 long lies 0.5 from the start.
    hit.distance = callback.m_closestHitFraction * length;
    hit.normal = callback.m_hitNormalWorld.normalized();
    hit.point = callback.m_hitPointWorld;
    hit.object = callback.m_hitCollisionObject;
    return true;
}

// Runs in the middle of a move, before the new position is stored: GetPosition still gives the old
// place, and a position set from the callback is overwritten when Move ends. The length handed on
// is the one asked of the pass, not the distance covered.
void CapsuleController::Report(MoveContext&, const SweepHit& hit, const btVector3& dir, float length) const
{
    if (hitReport == nullptr)
    {
        return;
    }
    PhysicsObject* other = PhysicsObject::FromCollisionObject(hit.object);
    if (other == nullptr)
    {
        return;
    }
    auto fill = [&](ControllerHit& out)
    {
        out.controller = const_cast<CapsuleController*>(this);
        out.worldPos = {hit.point.x(), hit.point.y(), hit.point.z()};
        out.worldNormal = {hit.normal.x(), hit.normal.y(), hit.normal.z()};
        out.dir = {dir.x(), dir.y(), dir.z()};
        out.length = length;
    };
    if (other->GetKind() == PhysicsObjectKind::Controller)
    {
        ControllersHit report;
        fill(report);
        report.other = static_cast<CapsuleController*>(other);
        hitReport->onControllerHit(report);
    }
    else
    {
        ControllerShapeHit report;
        fill(report);
        report.actor = static_cast<RigidActor*>(other);
        report.triggerShape = other->IsTrigger();
        hitReport->onShapeHit(report);
    }
}

// Pushes the centre out of overlaps step by step, testing again after each push because leaving
// one object can lead into another.
void CapsuleController::Recover(MoveContext& context, btVector3& centre) const
{
    for (int i = 0; i < kMaxRecoverIterations; ++i)
    {
        btTransform t;
        t.setIdentity();
        t.setOrigin(centre);
        // The contact test uses the object's own transform, so the object has to follow the trial
        // centre; the SyncObject call at the end of Move sets the final place.
        object->setWorldTransform(t);
        RecoverCallback callback(*this, context.queryFlags, context.filter);
        scene->GetWorld().contactTest(object.get(), callback);
        const btVector3 push = callback.Push();
        // The limit amounts to a push of 0.005, a tenth of the skin; smaller overlaps are left
        // alone.
        if (!callback.touched || push.length2() < kSkin * kSkin * 0.01f)
        {
            return;
        }
        // Goes half a skin farther than the overlap, so a push of 0.1 moves the capsule by 0.125
        // and the next sweep starts clear.
        centre += push + push.normalized() * (kSkin * 0.5f);
    }
}

// Works only on the given centre and returns the new flags without storing them, so Move can run
// it twice from the same start. It reads collisionFlags as the last move left them, and it only
// ever sets stepRejected, never clears it.
std::uint8_t CapsuleController::DoMove(MoveContext& context, btVector3& centre, const btVector3& displacement,
                                       bool allowStep, bool& stepRejected)
{
    std::uint8_t flags = 0;
    const float up = std::max(displacement.y(), 0.0f);
    const float down = std::max(-displacement.y(), 0.0f);
    btVector3 side(displacement.x(), 0.0f, displacement.z());
    const bool walking = side.length2() > 0.0f;
    // The step offset lifts the capsule only while it walks on ground without jumping.
    const float lift =
        (allowStep && walking && up <= 0.0f && (collisionFlags & ControllerCollisionFlag::Down)) ? stepOffset
                                                                                                 : 0.0f;
    SweepHit hit;

    // Up pass.
    float lifted = 0.0f;
    if (up + lift > 0.0f)
    {
        const float distance = up + lift;
        const btVector3 target = centre + kUp * distance;
        float moved = distance;
        if (Sweep(context, centre, target, hit))
        {
            // Stops one skin short of the hit; a hit nearer than the skin gives no motion instead
            // of a negative one.
            moved = std::max(hit.distance - kSkin, 0.0f);
            // Only a jump reports a ceiling. One that merely cuts short the step lift, where up is
            // 0, does not set the flag.
            if (up > 0.0f && hit.distance < up + kSkin)
            {
                flags |= ControllerCollisionFlag::Up;
            }
            Report(context, hit, kUp, distance);
        }
        centre += kUp * moved;
        // The part of the rise the down pass has to take back. With a step offset of 0.3 and a
        // ceiling 0.2 away, the capsule rises 0.15 and lifted is 0.15; after a jump it is 0.
        lifted = std::max(moved - up, 0.0f);
    }
    // Contacts higher than the step offset above the foot are walls, whatever their slope: the rounded
    // bottom touching a high edge must not carry the capsule over it.
    const float climbLimit = centre.y() - lifted - radius - 0.5f * height + stepOffset + kSkin;

    // Side passes: slide along what blocks.
    btVector3 remaining = side;
    const float sideLength = side.length();
    for (int i = 0; i < kMaxSlideIterations; ++i)
    {
        const float length = remaining.length();
        if (length <= std::max(context.minDistance, 1e-5f))
        {
            break;
        }
        const btVector3 dir = remaining / length;
        const btVector3 target = centre + remaining;
        if (!Sweep(context, centre, target, hit))
        {
            centre = target;
            break;
        }
        centre += dir * std::max(hit.distance - kSkin, 0.0f);
        Report(context, hit, dir, sideLength);
        btVector3 normal = hit.normal;
        // With the foot at 0, a step offset of 0.3 and a slope limit of 0.7, climbLimit is 0.35. A
        // normal with y 0.8 touched at height 0.2 keeps its slope and leads the motion upward; the
        // same normal at height 0.4 is treated as a wall.
        if (normal.y() < slopeLimit || hit.point.y() > climbLimit)
        {
            // Walls, steep slopes and overhangs are not climbed: slide along their upright part.
            flags |= ControllerCollisionFlag::Sides;
            normal.setY(0.0f);
            // A normal that pointed straight up or down has no upright part to slide along, so the
            // side motion ends.
            if (normal.length2() < 1e-8f)
            {
                break;
            }
            normal.normalize();
        }
        // Removes the part of the rest that runs into the surface: (0.6, 0, 0.6) against normal
        // (-1, 0, 0) becomes (0, 0, 0.6).
        remaining = target - centre;
        remaining -= normal * remaining.dot(normal);
        if (remaining.dot(side) <= 0.0f)
        {
            break;  // never slide backwards
        }
    }

    // Down pass: undo the lift and apply the downward motion.
    const float downDistance = lifted + down;
    bool landedOnSteep = false;
    if (downDistance > 0.0f)
    {
        // A lift of 0.3 and a fall of 0.1 make one sweep of 0.4 down, so stepping onto a ledge and
        // returning to flat ground are handled alike.
        btVector3 remainingDown = -kUp * downDistance;
        for (int i = 0; i < kMaxSlideIterations; ++i)
        {
            const float length = remainingDown.length();
            if (length <= 1e-5f)
            {
                break;
            }
            const btVector3 dir = remainingDown / length;
            const btVector3 target = centre + remainingDown;
            if (!Sweep(context, centre, target, hit))
            {
                centre = target;
                break;
            }
            centre += dir * std::max(hit.distance - kSkin, 0.0f);
            Report(context, hit, dir, downDistance);
            if (lifted > 0.0f && hit.point.y() > climbLimit)
            {
                // Landed on an edge higher than a step: the lift carried it there, so the move is redone
                // without the lift.
                stepRejected = true;
                break;
            }
            // The y of a unit normal is the cosine of the slope angle, so a limit of 0.7 accepts
            // ground up to about 45 degrees. Only such ground sets the Down flag.
            if (hit.normal.y() >= slopeLimit)
            {
                flags |= ControllerCollisionFlag::Down;
                landedOnSteep = false;
                break;
            }
            landedOnSteep = hit.normal.y() > 0.0f;
            if (!landedOnSteep || nonWalkableMode != NonWalkableMode::PreventClimbingAndForceSliding)
            {
                break;
            }
            // Forced sliding: the rest of the fall continues along the steep surface.
            remainingDown = target - centre;
            // A fall of (0, -0.4, 0) onto normal (0.8, 0.6, 0) turns into (0.192, -0.256, 0),
            // which runs down the slope.
            remainingDown -= hit.normal * remainingDown.dot(hit.normal);
        }
    }
    (void)landedOnSteep;
    return flags;
}

std::uint8_t CapsuleController::Move(const CommonUtilities::Vector3<float>& displacement, float minDistance,
                                     float, std::uint8_t queryFlags, ControllerFilter* filter)
{
    MoveContext context{queryFlags, filter, minDistance};
    const btVector3 start(static_cast<float>(position.x), static_cast<float>(position.y),
                          static_cast<float>(position.z));
    btVector3 centre = start;
    Recover(context, centre);
    // A second attempt starts here, so the overlap is not resolved twice and a rise caused by the
    // push-out does not count as climbing.
    const btVector3 afterRecover = centre;
    const btVector3 disp(displacement.x, displacement.y, displacement.z);
    bool stepRejected = false;
    std::uint8_t flags = DoMove(context, centre, disp, true, stepRejected);
    // The step offset must not carry the capsule onto an edge or a slope it could not walk: redo the move
    // without it.
    if (stepRejected || (!(flags & ControllerCollisionFlag::Down) && stepOffset > 0.0f &&
                         centre.y() > afterRecover.y() + kSkin && disp.y() <= 0.0f))
    {
        // Reached also when the capsule rose by more than a skin without a jump and found no
        // walkable ground below. The hit report gets the touches of both attempts.
        centre = afterRecover;
        flags = DoMove(context, centre, disp, false, stepRejected);
    }
    position = {centre.x(), centre.y(), centre.z()};
    // The next move takes the step lift only if Down is stored here. A new controller starts with
    // no flags, so its first move has no lift.
    collisionFlags = flags;
    SyncObject();
    scene->UpdateBounds(*this);
    return flags;
}
}  // namespace Kiv
