#pragma once
#include <memory>

#include "tests/engine/world/physics/PhysicsTestSupport.h"

class Actor;
class AIBehaviourCore;
class CameraAssistComponent;
class ChestComponent;
class PlayerAbilityComponent;
class PlayerStateComponent;
class Scene;
struct PlayerInputState;

namespace AbilityTest
{
using PhysicsTest::Mat;
using PhysicsTest::Vec3;

constexpr float Frame = 1.0f / 60.0f;

// A yaw about the vertical axis as rows: right, up, forward, position.
Mat Yawed(float degrees, const Vec3& position);

// The player on a triangle-mesh floor at the origin, facing +z, with its components as the level spawner
// adds them; the camera with its assist; everything in a real Bullet world.
class AbilityWorld : public PhysicsTest::PhysicsWorld
{
protected:
    void SetUp() override;
    void TearDown() override;

    Actor* Tag(Actor* actor, const char* tag);
    // An enemy capsule standing on the floor at (x, z).
    AIBehaviourCore* Enemy(float x, float z);
    // A chest: a kinematic box 80 wide standing on the floor at (x, z).
    ChestComponent* Chest(float x, float z);
    // One frame with the charge key held since chargeSeconds.
    void ChargeFrame(float chargeSeconds);
    // The frame that starts the charge, then one in which it runs.
    void Charge(float chargeSeconds);

    std::unique_ptr<Scene> scene;
    Actor* player = nullptr;
    PlayerStateComponent* state = nullptr;
    PlayerAbilityComponent* abilities = nullptr;
    PlayerInputState* input = nullptr;
    CameraAssistComponent* assist = nullptr;
};
}  // namespace AbilityTest
