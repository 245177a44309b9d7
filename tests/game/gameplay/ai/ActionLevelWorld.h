#pragma once
// The sample action level loaded as the game loads it, played by the gameplay fixture at a chosen frame
// length, with the places the game restarts the player at and the level's attacking enemies.
#include <string>
#include <vector>

#include "engine/core/math/Matrix4x4.h"
#include "tests/game/gameplay/GameplayFixture.h"

class AIBehaviourCore;

namespace EnemyFightTest
{
// A place the game puts the player at: the level's start, a checkpoint's trigger (a fall or a death there
// restarts at it) or the place in front of a pod that a rescue leaves the player at.
struct RestartPoint
{
    std::string name;
    CommonUtilities::Matrix4x4<float> transform;
};

class ActionLevelWorld : public GameTest::GameplayFixture
{
protected:
    using Mat = CommonUtilities::Matrix4x4<float>;

    // "lv02" with its navigation graph, the enemies' random choices from a fixed seed.
    ActionLevelWorld();
    ~ActionLevelWorld() override;

    // Every restart point of the level, in the order start, checkpoints, pods.
    std::vector<RestartPoint> RestartPoints() const;
    // The enemies tagged "attackingenemy", in level order.
    std::vector<Actor*> Attackers() const;

    // The player put at the transform as the game's restart puts it (the capsule's foot at its position).
    void PlacePlayer(const Mat& transform);
    // The player at the foot point, facing along the heading (radians from +z toward +x), the camera behind.
    void PlacePlayer(const Vec3& foot, float heading);
    // The orbit camera's heading (radians from +z toward +x), as a mouse leaves it.
    void TurnCamera(float heading);
    float CameraHeading() const;

    static float FlatDistance(const Vec3& a, const Vec3& b);
    static float Heading(const Vec3& from, const Vec3& to);
    static Vec3 Position(const Actor& actor);
};
}  // namespace EnemyFightTest
