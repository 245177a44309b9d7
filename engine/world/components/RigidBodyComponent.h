#pragma once
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"
#include "engine/world/Component.h"
#include "engine/world/level/ComponentRecords.h"

namespace Kiv
{
class GeometryLibrary;
class RigidActor;
}  // namespace Kiv

// Gives its actor one physics body with one shape, made from a level's PhysX record (or one gameplay code
// fills). Dynamic bodies move the actor through the physics step; gameplay code moves bodies with the
// position and transform operations and switches their collision off and on.
class RigidBodyComponent : public Component
{
public:
    explicit RigidBodyComponent(Actor* owner);
    // Forgets the body; it stays in its scene.
    ~RigidBodyComponent() override;

    // A record of another kind creates nothing.
    void Init(const ComponentRecord& record) override;
    // Creates the body in the active scene; null creates nothing.
    void Init(const PhysXComponentRecord* record);
    // Culled actors apply a pending position too.
    void CulledUpdate(float deltaSeconds) override { Update(deltaSeconds); }
    // Applies a pending position to the body and the actor.
    void Update(float deltaSeconds) override;

    // Applied by the next update.
    void SetPosition(const CommonUtilities::Vector3<float>& position);
    // At once, keeping the rotation; wakes the body.
    void SetGlobalPosition(const CommonUtilities::Vector3<float>& position);
    // At once (scale dropped); wakes the body.
    void SetTransform(const CommonUtilities::Matrix4x4<float>& transform);
    void SetCollisionEnabled(bool enabled);
    // A trigger body that also reports the triggers it overlaps (see Kiv::PhysicsObject).
    void SetReportsTriggers(bool on);
    // The body's pose after the last change made through this component.
    void GetTransform(CommonUtilities::Matrix4x4<float>& out) const { out = cachedPose; }

    Kiv::RigidActor* GetBody() const { return body; }
    PhysXActorType GetActorType() const { return actorType; }

    // The cooked-mesh cache shared by every rigid body, cleared by the level flow before a level loads.
    static Kiv::GeometryLibrary& GetMeshCache();

private:
    void CachePose();

    Kiv::RigidActor* body = nullptr;
    PhysXActorType actorType = PhysXActorType::Static;
    CommonUtilities::Matrix4x4<float> cachedPose;
    CommonUtilities::Vector3<float> pendingPosition;
    bool positionPending = false;
};
