/*
 * Wraps one Bullet body as a physics object and keeps it in step with its scene. The constructor
 * takes over the shape and body and leaves a back pointer in the body, so code holding the Bullet
 * object can find this one. Pose and velocity calls go straight to the body, while bounds and
 * membership of the world go through the scene.
 */
#include "engine/world/physics/RigidActor.h"

#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "engine/world/physics/BulletConversions.h"
#include "engine/world/physics/PhysicsScene.h"

namespace Kiv
{
RigidActor::RigidActor(PhysicsScene& scene, PhysicsObjectKind kind, Actor* owner, std::uint32_t id,
                       std::string name, std::unique_ptr<btCollisionShape> shape,
                       std::unique_ptr<btRigidBody> body, std::shared_ptr<const ConvexMesh> convexMesh,
                       std::shared_ptr<const TriangleMesh> triangleMesh)
    : PhysicsObject(scene, kind, owner, id),
      name(std::move(name)),
      convexMesh(std::move(convexMesh)),
      triangleMesh(std::move(triangleMesh)),
      shape(std::move(shape)),
      body(std::move(body))
{
    // The cast matters: Bullet stores a void pointer, so it must be read back as the same
    // PhysicsObject type that was put in.
    this->body->setUserPointer(static_cast<PhysicsObject*>(this));
}

RigidActor::~RigidActor() = default;

btCollisionObject* RigidActor::GetCollisionObject() const
{
    return body.get();
}

PhysicsPose RigidActor::GetGlobalPose() const
{
    return Bullet::FromBullet(body->getWorldTransform());
}

void RigidActor::SetGlobalPose(const PhysicsPose& pose, bool wake)
{
    const btTransform t = Bullet::ToBullet(pose);
    body->setWorldTransform(t);
    // Bullet keeps a second transform for interpolation; left at the old pose, it would make a
    // teleport look like motion.
    body->setInterpolationWorldTransform(t);
    if (wake && kind == PhysicsObjectKind::Dynamic)
    {
        body->activate(true);
    }
    // A disabled body is out of the world, so there are no bounds to refresh there.
    if (collisionEnabled)
    {
        scene->UpdateBounds(*this);
    }
}

void RigidActor::SetCollisionEnabled(bool enabled)
{
    // Without this check a repeated call would add or remove the body twice.
    if (enabled == collisionEnabled)
    {
        return;
    }
    collisionEnabled = enabled;
    if (enabled)
    {
        scene->AddToWorld(*this);
    }
    else
    {
        scene->RemoveFromWorld(*this);
    }
}

CommonUtilities::Vector3<float> RigidActor::GetLinearVelocity() const
{
    return Bullet::FromBullet(body->getLinearVelocity());
}

void RigidActor::SetLinearVelocity(const CommonUtilities::Vector3<float>& velocity)
{
    body->setLinearVelocity(Bullet::ToBullet(velocity));
    // Bullet does not move a sleeping body, so a new velocity would have no effect until something
    // woke it.
    body->activate(true);
}

void RigidActor::SetAngularVelocity(const CommonUtilities::Vector3<float>& velocity)
{
    body->setAngularVelocity(Bullet::ToBullet(velocity));
    body->activate(true);
}

bool RigidActor::IsSleeping() const
{
    return !body->isActive();
}
}  // namespace Kiv
