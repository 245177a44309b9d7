#pragma once
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/world/Scene.h"
#include "game/gameplay/ai/AIRequest.h"
#include "tests/engine/world/physics/PhysicsTestSupport.h"

class Actor;
class AIBehaviourCore;

// A level for enemies: a real Bullet scene stepped at 1/60 s, a current scene with its tag lists and
// navigation graph, the tag query service, the engine timer advanced by exactly one frame per step, the
// gameplay hooks (so the scene's update runs the enemies' frame) and the sample tree files.
class EnemyWorld : public PhysicsTest::PhysicsWorld
{
public:
    using Vec3 = PhysicsTest::Vec3;
    static constexpr float Frame = 1.0f / 60.0f;

    void SetUp() override;
    void TearDown() override;

    // A static box floor with its top at y = 0, spanning [minX, maxX] x [minZ, maxZ], owned by an actor.
    Actor& AddFloor(float minX, float maxX, float minZ, float maxZ);
    // A static wall box standing on the floor (height 400), owned by an actor.
    Actor& AddWall(const Vec3& centre, const Vec3& halfExtents);
    // A navigation graph of square cells of the given size covering the rectangle on the floor, leaving out
    // cells whose centre lies inside one of the holes (min x, min z, max x, max z).
    void BuildGraph(float minX, float maxX, float minZ, float maxZ, float cell,
                    const std::vector<std::array<float, 4>>& holes = {});
    // A player: tag "player", the player archetype, its state and a capsule controller, feet at the point.
    Actor& AddPlayer(const Vec3& foot);
    // An enemy set up by the game's tag rules (its components, tree file and capsule), feet at the point,
    // facing +z.
    Actor& AddEnemy(std::vector<std::string> tags, const Vec3& foot);
    // A plain actor with tags at the point.
    Actor& AddMarker(std::vector<std::string> tags, const Vec3& position);

    // One frame: the physics step, then the timer, then the scene's update, as the game does.
    void RunFrames(int count);
    // Moves a capsule-controlled actor to stand at the point.
    static void Teleport(Actor& actor, const Vec3& foot);

    static AIBehaviourCore& Brain(Actor& enemy);
    static float FlatDistance(const Actor& a, const Actor& b);

    Scene* scene = nullptr;

private:
    std::unique_ptr<Scene> ownedScene;
    std::chrono::steady_clock::time_point clock;
};
