#pragma once
#include <vector>

#include "engine/core/math/Vector3.h"
#include "engine/world/Component.h"
#include "game/gameplay/ai/AIRequest.h"

class PhysXCharacterControllerComponent;

// The walking part of an attacking or fleeing enemy: carries out move requests by steering straight at
// the target or along a path of the level's navigation graph, keeps the enemy off walls, ends a move on
// arrival and plays a dead enemy's knock-back. It only sets the character controller's velocity; the
// controller's own update moves the capsule later in the enemy's frame.
class AIMovement : public Component
{
public:
    using Point = CommonUtilities::Vector3<float>;

    explicit AIMovement(Actor* owner);
    ~AIMovement() override;

    using Component::Update;
    // One frame of the request, whose state it may set to finished.
    void Update(float deltaSeconds, AIRequest& request);
    // Turns the enemy toward the point at the turn rate (outside a small dead zone), each step at most as
    // far as the point's direction.
    void FaceTowards(const Point& point);

    // Whether a path search from the enemy reaches the first actor tagged "player" (unchanged without a
    // player or a scene).
    void UpdatePlayerReachable();
    // Whether the ground lies under ten points along the line to the goal (the path's end, else the target
    // actor, else the target point), within 150 below each; a point on the ground, as the goal's feet are,
    // counts.
    bool HasGroundAlongLine(const AIRequest& request) const;
    // Turns toward the point (with the turn flag; at the turn rate, never past its direction) and walks
    // forward when it lies within the walk cone.
    void SteerTowards(const Point& point, bool turn);
    void PushAwayFromWalls();

    bool usePath = false;
    float sightTimer = 0.0f;
    float repathTimer = 0.0f;
    float waypointTimer = 0.0f;
    std::vector<Point> path;
    bool pathFound = false;
    bool playerReachable = true;
    float reachabilityTimer = 0.0f;
    Point knockback;

private:
    void ApplyKnockback(float deltaSeconds);
    void TestSight(float deltaSeconds, const AIRequest& request);
    void FollowPath(AIRequest& request);
    void SteerStraight(AIRequest& request);
    void SearchPath(const AIRequest& request);
    PhysXCharacterControllerComponent* Controller() const;
};
