#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/math/Vector3.h"
#include "engine/world/Component.h"
#include "engine/world/physics/JumpTuning.h"

namespace Kiv
{
class CapsuleController;
class ControllerHitReport;
class PhysicsScene;
}  // namespace Kiv

// Moves its actor as a character capsule: integrates its own vertical speed under the three-phase gravity
// of the jump tuning, moves the capsule once per update, damps the horizontal speed and writes the
// capsule's foot position back into the actor's transform. Movement code sets the velocity each frame.
class PhysXCharacterControllerComponent : public Component
{
public:
    explicit PhysXCharacterControllerComponent(Actor* owner);
    // Deletes the hit report; the capsule stays with its scene's controller manager.
    ~PhysXCharacterControllerComponent() override;

    // One move; nothing without a capsule.
    void Update(float deltaSeconds) override;

    // Creates the capsule with its bottom at the actor's position and derives the jump values.
    virtual void CreateController(float radius, float height, float stepOffset, float slopeLimitDegrees,
                                  bool useDefaultMaterial, const std::string& materialName);
    // Teleports (no collision); nothing without a capsule.
    virtual void SetFootPosition(const CommonUtilities::Vector3<float>& position);
    virtual void SetPosition(const CommonUtilities::Vector3<float>& position);
    // The capsule's centre; zero without a capsule.
    virtual CommonUtilities::Vector3<float> GetPosition() const;

    void SetVelocity(const CommonUtilities::Vector3<float>& value) { velocity = value; }
    const CommonUtilities::Vector3<float>& GetVelocity() const { return velocity; }
    const CommonUtilities::Vector3<float>& GetGroundNormal() const { return groundNormal; }
    // Whether walkable ground lies under the actor (the hit's normal is stored). The player's movement and
    // its controller probe the same spot in one update: a probe like the last one, with nothing but this
    // actor's capsule changed in the physics scenes since, gets the last one's answer without a new cast.
    bool CheckGround();
    // Cuts the vertical speed at a ceiling above the actor.
    void CheckCeiling();

    bool LoadJumpVariables(const std::filesystem::path& path) { return jump.Load(path); }
    bool SaveJumpVariables(const std::filesystem::path& path) const { return jump.Save(path); }

    Kiv::JumpTuning& GetJumpTuning() { return jump; }
    Kiv::CapsuleController* GetController() const { return controller; }
    bool GetCollideWithControllers() const { return collideWithControllers != 0; }
    void SetCollideWithControllers(bool value) { collideWithControllers = value ? 1 : 0; }
    bool CollidedDown() const { return collidedDown != 0; }
    bool CollidedSides() const { return collidedSides != 0; }
    bool CollidedUp() const { return collidedUp != 0; }
    bool IsControllerCreated() const { return controllerCreated != 0; }
    float GetSlopeLimit() const { return slopeLimit; }

protected:
    std::unique_ptr<Kiv::ControllerHitReport> hitReport;
    Kiv::CapsuleController* controller = nullptr;
    CommonUtilities::Vector3<float> velocity;
    CommonUtilities::Vector3<float> groundNormal;
    std::uint8_t collideWithControllers = 1;
    std::uint8_t collidedDown = 0;
    std::uint8_t collidedSides = 0;
    std::uint8_t collidedUp = 0;
    Kiv::JumpTuning jump;
    std::uint8_t controllerCreated = 0;
    float slopeLimit = 0.0f;  // radians

private:
    // The last ground probe: where it was cast in which scene, the change counts it saw, what it found.
    struct GroundProbe
    {
        const Kiv::PhysicsScene* scene = nullptr;
        std::uint64_t sceneChanges = 0;
        std::uint64_t ownChanges = 0;
        CommonUtilities::Vector3<float> origin;
        CommonUtilities::Vector3<float> direction;
        CommonUtilities::Vector3<float> normal;
        bool hit = false;
        bool valid = false;
    };
    bool SameAsLastGroundProbe(const Kiv::PhysicsScene* scene, std::uint64_t sceneChanges,
                               std::uint64_t ownChanges, const CommonUtilities::Vector3<float>& origin,
                               const CommonUtilities::Vector3<float>& direction) const;

    GroundProbe groundProbe;
};
