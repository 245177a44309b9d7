#pragma once
#include <memory>
#include <string>

#include "engine/core/math/Vector3.h"
#include "engine/world/physics/PhysicsObject.h"
#include "engine/world/physics/PhysicsPose.h"

class btRigidBody;
class btCollisionShape;

namespace Kiv
{
class ConvexMesh;
class TriangleMesh;

// One body with one shape in a scene. The scene owns it; it lives until the scene is destroyed.
class RigidActor final : public PhysicsObject
{
public:
    RigidActor(PhysicsScene& scene, PhysicsObjectKind kind, Actor* owner, std::uint32_t id, std::string name,
               std::unique_ptr<btCollisionShape> shape, std::unique_ptr<btRigidBody> body,
               std::shared_ptr<const ConvexMesh> convexMesh,
               std::shared_ptr<const TriangleMesh> triangleMesh);
    ~RigidActor() override;

    btCollisionObject* GetCollisionObject() const override;
    btRigidBody& GetBody() const { return *body; }
    const btCollisionShape& GetShape() const { return *shape; }
    const std::string& GetName() const { return name; }

    PhysicsPose GetGlobalPose() const;
    // Moves the body at once (a teleport) and, with wake, wakes a sleeping body.
    void SetGlobalPose(const PhysicsPose& pose, bool wake = true);
    // Off: the body leaves simulation and queries (and its trigger pairs end). A trigger stays a trigger.
    void SetCollisionEnabled(bool enabled);

    CommonUtilities::Vector3<float> GetLinearVelocity() const;
    void SetLinearVelocity(const CommonUtilities::Vector3<float>& velocity);
    void SetAngularVelocity(const CommonUtilities::Vector3<float>& velocity);
    bool IsSleeping() const;

private:
    std::string name;
    // The cooked data outlives the shape and the body that use it (members are destroyed last to first).
    std::shared_ptr<const ConvexMesh> convexMesh;
    std::shared_ptr<const TriangleMesh> triangleMesh;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btRigidBody> body;
};
}  // namespace Kiv
