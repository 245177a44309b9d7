/*
 * Translates capsule hits into CollisionInfo and delivers each one twice, first to the capsule's
 * own actor and then to the actor it touched. Both callbacks take the geometry from one helper and
 * differ in the flags they set and the partners they accept.
 */
#include "engine/world/components/ControllerHitReport.h"

#include "engine/world/Actor.h"
#include "engine/world/CollisionInfo.h"
#include "engine/world/physics/CapsuleController.h"
#include "engine/world/physics/RigidActor.h"

namespace Kiv
{
namespace
{
CollisionInfo Geometry(const ControllerHit& hit)
{
    CollisionInfo info{};
    // The hit position is narrowed to the float coordinates that CollisionInfo carries.
    info.point = {static_cast<float>(hit.worldPos.x), static_cast<float>(hit.worldPos.y),
                  static_cast<float>(hit.worldPos.z)};
    info.normal = hit.worldNormal;
    info.direction = hit.dir;
    info.length = hit.length;
    info.fromController = 1;
    return info;
}
}  // namespace

void ControllerHitReport::onShapeHit(const ControllerShapeHit& hit)
{
    Actor* touched = hit.actor != nullptr ? hit.actor->GetOwner() : nullptr;
    // Both ends are needed, since each is told about the other; shapes without an owning actor are
    // dropped.
    if (owner == nullptr || touched == nullptr)
    {
        return;
    }
    CollisionInfo info = Geometry(hit);
    info.trigger = hit.triggerShape ? 1 : 0;
    info.hitShape = 1;
    info.other = touched;
    owner->OnCollisionStay(info);
    // Only the partner is swapped for the second call; the normal and direction are not mirrored.
    info.other = owner;
    touched->OnCollisionStay(info);
}

void ControllerHitReport::onControllerHit(const ControllersHit& hit)
{
    if (owner == nullptr)
    {
        return;
    }
    Actor* other = hit.other != nullptr ? hit.other->GetOwner() : nullptr;
    // An inactive partner ends the report for both sides, a test that shape hits do not make.
    if (other == nullptr || !other->IsActive())
    {
        return;
    }
    CollisionInfo info = Geometry(hit);
    info.hitController = 1;
    info.other = other;
    owner->OnCollisionStay(info);
    info.other = owner;
    other->OnCollisionStay(info);
}
}  // namespace Kiv
