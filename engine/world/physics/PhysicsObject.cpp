/*
 * Ties a Bullet collision object to its engine object through the user pointer, and reports owner
 * changes to the scene's change counter.
 */
#include "engine/world/physics/PhysicsObject.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionShapes/btCollisionShape.h>

#include "engine/world/physics/BulletConversions.h"

#include "engine/world/physics/PhysicsScene.h"

namespace Kiv
{
void PhysicsObject::SetOwner(Actor* actor)
{
    owner = actor;
    PhysicsScene::NoteChange(this);
}

void PhysicsObject::GetWorldBounds(CommonUtilities::Vector3<float>& lowest,
                                   CommonUtilities::Vector3<float>& highest) const
{
    btVector3 low;
    btVector3 high;
    const btCollisionObject* object = GetCollisionObject();
    // Computed from the shape and current transform, not read from the broadphase, whose stored
    // box is only as fresh as its last update.
    object->getCollisionShape()->getAabb(object->getWorldTransform(), low, high);
    lowest = Bullet::FromBullet(low);
    highest = Bullet::FromBullet(high);
}

PhysicsObject* PhysicsObject::FromCollisionObject(const btCollisionObject* object)
{
    return object != nullptr ? static_cast<PhysicsObject*>(object->getUserPointer()) : nullptr;
}
}  // namespace Kiv
