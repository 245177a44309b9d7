#include "engine/world/physics/PhysicsObject.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

namespace Kiv
{
PhysicsObject* PhysicsObject::FromCollisionObject(const btCollisionObject* object)
{
    return object != nullptr ? static_cast<PhysicsObject*>(object->getUserPointer()) : nullptr;
}
}  // namespace Kiv
