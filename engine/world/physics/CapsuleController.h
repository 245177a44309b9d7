#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/math/Vector3.h"
#include "engine/world/physics/ControllerDesc.h"
#include "engine/world/physics/PhysicsObject.h"

class btCapsuleShape;
class btCollisionObject;
class btVector3;

namespace Kiv
{
class ControllerFilter;

// Bits of the result of CapsuleController::Move.
namespace ControllerCollisionFlag
{
inline constexpr std::uint8_t Sides = 1;
inline constexpr std::uint8_t Up = 2;
inline constexpr std::uint8_t Down = 4;
}  // namespace ControllerCollisionFlag

enum class NonWalkableMode : std::uint8_t
{
    PreventClimbing,
    PreventClimbingAndForceSliding,
};

// A character capsule standing along world y that moves by collide and slide: an up pass (the step
// offset lifts the capsule while it walks on ground), side passes that slide along what they touch, and a
// down pass that lands it again. Slopes steeper than the slope limit cannot be climbed and, with forced
// sliding, let the capsule slide down. In the world it is a kinematic capsule: dynamic bodies collide with
// it, triggers see it and queries report it as dynamic.
class CapsuleController final : public PhysicsObject
{
public:
    CapsuleController(PhysicsScene& scene, const ControllerDesc& desc, std::uint32_t id);
    ~CapsuleController() override;

    btCollisionObject* GetCollisionObject() const override;

    // Moves by the displacement and returns the collision flags. Moves shorter than minDistance are
    // dropped. queryFlags: 1 static, 2 dynamic shapes block; filter decides about other controllers (null:
    // every controller blocks). Touches reach the hit report before this returns.
    std::uint8_t Move(const CommonUtilities::Vector3<float>& displacement, float minDistance,
                      float elapsedTime, std::uint8_t queryFlags, ControllerFilter* filter);

    // Teleports, no collision.
    void SetPosition(const CommonUtilities::Vector3<double>& centre);
    void SetFootPosition(const CommonUtilities::Vector3<double>& foot);
    CommonUtilities::Vector3<double> GetPosition() const { return position; }
    CommonUtilities::Vector3<double> GetFootPosition() const;

    void SetNonWalkableMode(NonWalkableMode mode) { nonWalkableMode = mode; }
    NonWalkableMode GetNonWalkableMode() const { return nonWalkableMode; }
    std::uint8_t GetCollisionFlags() const { return collisionFlags; }
    float GetRadius() const { return radius; }
    float GetHeight() const { return height; }
    float GetStepOffset() const { return stepOffset; }
    float GetSlopeLimit() const { return slopeLimit; }
    float GetContactOffset() const { return contactOffset; }
    const PhysicsMaterial* GetMaterial() const { return material; }
    ControllerHitCallback* GetHitReport() const { return hitReport; }

private:
    struct SweepHit;
    struct MoveContext;

    bool Sweep(MoveContext& context, const btVector3& from, const btVector3& to, SweepHit& hit) const;
    void Report(MoveContext& context, const SweepHit& hit, const btVector3& dir, float length) const;
    void Recover(MoveContext& context, btVector3& centre) const;
    std::uint8_t DoMove(MoveContext& context, btVector3& centre, const btVector3& displacement,
                        bool allowStep, bool& stepRejected);
    void SyncObject();

    float radius;
    float height;
    float stepOffset;
    float slopeLimit;
    float contactOffset = 0.02f;
    const PhysicsMaterial* material;
    ControllerHitCallback* hitReport;
    NonWalkableMode nonWalkableMode = NonWalkableMode::PreventClimbing;
    std::uint8_t collisionFlags = 0;
    CommonUtilities::Vector3<double> position;
    std::unique_ptr<btCapsuleShape> shape;
    std::unique_ptr<btCollisionObject> object;
};
}  // namespace Kiv
