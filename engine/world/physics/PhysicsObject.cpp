#include "engine/world/physics/PhysicsObject.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

#include "engine/world/physics/PhysicsScene.h"

namespace Kiv
{
void PhysicsObject::SetOwner(Actor* actor)
{
    owner = actor;
    PhysicsScene::NoteChange(this);
}

PhysicsObject* PhysicsObject::FromCollisionObject(const btCollisionObject* object)
{
    return object != nullptr ? static_cast<PhysicsObject*>(object->getUserPointer()) : nullptr;
}
}  // namespace Kiv
