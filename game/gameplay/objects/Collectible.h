#pragma once
#include <cstdint>

#include "engine/core/math/Vector3.h"
#include "engine/world/Component.h"

namespace Kiv
{
class CollectibleManager;
class LevelManager;
}  // namespace Kiv

// A scrap pickup. A placed one hovers and spins until the player comes within its attract radius, then
// flies into the player; one released by a chest or an enemy is launched on a ring, falls onto the ground
// and homes in on the player once its pick-up delay has passed. The trigger contact with the player (or a
// kill volume) collects it.
class Collectible : public Component
{
public:
    static constexpr std::uint32_t PickupSound = 32;
    static constexpr float LaunchHorizontalSpeed = 350.0f;
    static constexpr float LaunchVerticalSpeed = 1000.0f;
    static constexpr float Gravity = 2000.0f;
    static constexpr float HorizontalDamping = 0.9f;
    static constexpr float GroundProbeLength = 2000.0f;
    static constexpr float LandingDistance = 50.0f;
    static constexpr float LostHeight = -1500.0f;
    static constexpr float SpinRate = 1.5f;
    static constexpr float SnapDistanceSquared = 3000000.0f;

    explicit Collectible(Actor* owner);
    ~Collectible() override;

    // Keeps updating outside the view, so released collectibles land and home in off-screen.
    void CulledUpdate(float deltaSeconds) override;
    void Update(float deltaSeconds) override;
    void OnCollisionEnter(const CollisionInfo& info) override;
    void OnCollisionExit(const CollisionInfo& info) override;
    // Called once after a contact pickup.
    virtual void OnCollected();

    // Where a release placed it and the direction (radians) it is launched in.
    void SetDropOrigin(const CommonUtilities::Vector3<float>& position, float yaw);

    // The "Collectible"/"Values" tuning panel: pull speed and attract radius of every collectible.
    void DrawValuesPanel();

    Kiv::LevelManager* levelManager = nullptr;
    Kiv::CollectibleManager* collectibleManager = nullptr;
    std::uint16_t id = 0;
    float attractRadius = 300.0f;
    float pullSpeed = 1300.0f;
    float hoverTime = 0.0f;
    float baseHeight = 0.0f;  // 0 until the first hover takes the current height
    float hoverAmplitude = 3.0f;
    float hoverFrequency = 1.0f;
    bool collected = false;
    // Set together when a chest or enemy releases it, so that its next update launches it.
    bool dropping = false;
    float launchTimer = 5.0f;
    float pickupDelay = 0.8f;
    CommonUtilities::Vector3<float> dropOrigin;
    float dropYaw = 0.0f;
    bool resting = false;
    bool launchPending = false;
    bool dropped = false;
    CommonUtilities::Vector3<float> velocity;
    float pullTime = 0.0f;
    // Contacts with the player or a kill volume that have begun and not ended. Trigger contacts report only
    // their start, so a collectible that lands on the player during its pick-up delay is taken once the
    // delay has passed, not never.
    int collectorContacts = 0;

private:
    static bool IsCollector(const CollisionInfo& info);
    void Collect();
    void LookUpManagers();
    // Moves the body (when there is one) and the transform to the position.
    void MoveTo(const CommonUtilities::Vector3<float>& position);
    void Fly(float deltaSeconds);
    void CountAsCollected();
};
