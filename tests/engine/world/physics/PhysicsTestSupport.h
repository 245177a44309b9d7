#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"
#include "engine/world/CollisionInfo.h"
#include "engine/world/physics/PhysicsInterface.h"
#include "engine/world/physics/RigidActorDesc.h"

class Actor;

namespace Kiv
{
class RigidActor;
class CapsuleController;
}  // namespace Kiv

namespace PhysicsTest
{
using Vec3 = CommonUtilities::Vector3<float>;
using Mat = CommonUtilities::Matrix4x4<float>;

// One collision call an actor received.
struct Received
{
    enum Kind
    {
        Enter,
        Exit,
        Stay
    } kind;
    Actor* other;
    bool trigger;
    CollisionInfo info;
};

// Test actors: a transform, a scale, an archetype, and the collision calls they received.
Actor* MakeActor(std::uint16_t archetype = 0);
void ClearActors();
std::vector<Received>& Events(Actor* actor);
// Every call in the order made, with the actor that received it.
std::vector<std::pair<Actor*, Received>>& Log();
Mat& Transform(Actor* actor);
void SetScale(Actor* actor, const Vec3& scale);

// A physics service registered in the registry with the scene "Test" active.
class PhysicsWorld : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    Kiv::PhysicsInterface& Physics() { return *physics; }
    void Step(int count = 1);

    Kiv::RigidActor* AddBox(PhysXActorType type, const Vec3& position, const Vec3& halfExtents,
                            Actor* owner = nullptr);
    Kiv::RigidActor* AddSphere(PhysXActorType type, const Vec3& position, float radius,
                               Actor* owner = nullptr);
    // A flat triangle-mesh floor at height y spanning +-halfSize, 8 x 8 quads.
    Kiv::RigidActor* AddMeshFloor(float y, float halfSize, Actor* owner = nullptr);
    // A static box given by its pose (rotation and position rows) and half extents.
    Kiv::RigidActor* AddStaticBox(const Mat& pose, const Vec3& halfExtents, Actor* owner = nullptr);
    // A capsule of radius 20 and height 140 with step offset 20 and a 65 degree slope limit, foot at foot.
    Kiv::CapsuleController* AddCapsule(const Vec3& foot, Actor* owner = nullptr, float radius = 20.0f);

    Kiv::PhysicsInterface* physics = nullptr;
    std::filesystem::path previousAssetRoot;
};
}  // namespace PhysicsTest
