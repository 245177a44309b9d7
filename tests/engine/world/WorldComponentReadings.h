/*
 * Dumps the state of the world's components as pairs of name and value, with one overload of Read
 * for each component type. The type of the component picks the overload, and a call on r can be
 * followed directly by another, so the pairs chain. The overloads go through getters and public
 * members and assign nothing to the component.
 */
#pragma once
#include "engine/world/components/CameraComponent.h"
#include "engine/world/components/LightComponent.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/components/MeshVFXComponent.h"
#include "engine/world/components/ParticleSystemComponent.h"
#include "engine/world/components/PhysXCharacterControllerComponent.h"
#include "engine/world/components/RigidBodyComponent.h"
#include "tests/support/ComponentStorage.h"

// What each of the world's components shows of its state before anything used it (see ComponentStorage).
namespace WorldComponentReadings
{
using ComponentStorage::Readings;

// Both projection matrices are recorded beside the near, far and field-of-view values, so a
// mismatch between them shows up.
inline void Read(Readings& r, const CameraComponent& c)
{
    const PerspectiveProjection& p = c.GetProjection();
    r("near", p.GetNear())("far", p.GetFar())("fov", p.GetFov())("verticalFov", p.GetVerticalFovRadians());
    r("projection", p.GetProjection())("inverseProjection", p.GetInverseProjection());
    r("values", c.values[0])("values1", c.values[1])("values2", c.values[2]);
}

inline void Read(Readings& r, const LightComponent& c)
{
    r("light", c.GetLight())("transform", c.GetTransform())("following", c.IsFollowing());
    r("followOffset", c.GetFollowOffset());
}

// Takes a mutable component, unlike the overloads for the camera and the light. The containers are
// recorded by their size and the mesh by its raw pointer, not by content.
inline void Read(Readings& r, MeshComponent& c)
{
    const BoxBounds& bounds = c.GetWorldBounds();
    r("renderKeys", c.renderKeys.size())("renderFlags", c.renderFlags)("mesh", c.GetMesh().get());
    r("materials", c.GetMaterials().size())("boundsMin", bounds.min)("boundsMax", bounds.max);
}

inline void Read(Readings& r, MeshVFXComponent& c)
{
    r("groups", c.GetGroups().size());
}

inline void Read(Readings& r, const ParticleSystemComponent& c)
{
    r("playState", c.GetPlayState())("emitters", c.GetEmitterCount())("name", c.GetName());
    r("spawnOrigin", c.GetSpawnOrigin())("worldTransform", c.GetWorldTransform())("duration",
                                                                                  c.GetDuration());
}

inline void Read(Readings& r, PhysXCharacterControllerComponent& c)
{
    r("velocity", c.GetVelocity())("groundNormal", c.GetGroundNormal())("controller", c.GetController());
    r("collideWithControllers", c.GetCollideWithControllers())("collidedDown", c.CollidedDown());
    r("collidedSides", c.CollidedSides())("collidedUp", c.CollidedUp())("created", c.IsControllerCreated());
    r("slopeLimit", c.GetSlopeLimit())("position", c.GetPosition());
    // The tuning is recorded field by field, inputs such as jumpHeight along with results such as
    // jumpSpeed. The results change once Derive runs, so the readings depend on whether it has.
    const Kiv::JumpTuning& jump = c.GetJumpTuning();
    r("jumpHeight", jump.jumpHeight)("jumpTimeToPeak", jump.jumpTimeToPeak);
    r("jumpTimeToDescent", jump.jumpTimeToDescent)("secondJumpHeight", jump.secondJumpHeight);
    r("secondJumpSpeed", jump.secondJumpSpeed)("secondRisingGravity", jump.secondRisingGravity);
    r("secondFallingGravity", jump.secondFallingGravity)("jumpSpeed", jump.jumpSpeed);
    r("risingGravity", jump.risingGravity)("fallingGravity", jump.fallingGravity);
    r("apexHangThreshold", jump.apexHangThreshold)("apexGravityMultiplier", jump.apexGravityMultiplier);
    r("riseGravity", jump.riseGravity)("riseGravityMultiplier", jump.riseGravityMultiplier);
}

inline void Read(Readings& r, const RigidBodyComponent& c)
{
    // GetTransform writes into the matrix it is given instead of returning one.
    CommonUtilities::Matrix4x4<float> pose;
    c.GetTransform(pose);
    r("body", c.GetBody())("actorType", c.GetActorType())("pose", pose);
}
}  // namespace WorldComponentReadings
