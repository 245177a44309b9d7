/*
 * Turns an enemy's current request into a velocity for its character controller, once per frame.
 * Update sorts the request first: a death plays the knock-back, a finished move does nothing,
 * other kinds stop the enemy, and a move steers. Steering goes straight or along a navigation path
 * as usePath says; TestSight refreshes that flag from ray casts, and it keeps its value between
 * tests. The path, the timers and usePath outlive a single request, so a new move starts with what
 * the last one left.
 */
#include "game/gameplay/ai/AIMovement.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/world/Actor.h"
#include "engine/world/NavigationGraph.h"
#include "engine/world/components/PhysXCharacterControllerComponent.h"
#include "engine/world/physics/QueryHit.h"
#include "game/gameplay/ai/AITags.h"
#include "game/gameplay/ai/AIWorld.h"

namespace
{
using Point = AIMovement::Point;

constexpr float SightInterval = 0.25f;
constexpr float RepathInterval = 0.25f;
constexpr float ReachabilityInterval = 0.5f;
constexpr float WaypointTimeout = 0.5f;
// Sight and wall rays run this far above the actors' positions, since a ray at foot height would
// graze the floor.
constexpr float RayHeight = 50.0f;
constexpr float LedgeHeight = 100.0f;
constexpr float GroundLineHeight = 100.0f;
constexpr float GroundRayLength = 150.0f;
// The ground rays start this far above their points: the last point is the goal's feet, which stand on the
// ground or a hair inside it, and a ray that starts inside a body reports nothing.
constexpr float GroundRayLead = 5.0f;
constexpr float AnchorRayLength = 100.0f;
constexpr float ReanchorDistance = 150.0f;
constexpr float ArrivalRadius = 75.0f;
constexpr float WallRayLength = 75.0f;
constexpr float WalkSpeed = 500.0f;
constexpr float FleeSpeed = 800.0f;
constexpr float TurnRate = 10.0f;
constexpr float SteerDeadZone = 0.05f;
constexpr float FaceDeadZone = 0.1f;
// Cosine of about 45.6 degrees: an enemy facing further away from its point than that turns before
// it walks.
constexpr float WalkConeCosine = 0.7f;
constexpr float WallPush = 500.0f;
constexpr float KnockbackDecay = 10000.0f;
constexpr float KnockbackRestY = -7500.0f;
const Point Down(0.0f, -1.0f, 0.0f);

// Unit vector in the ground plane; zero for a zero input.
Point Flat(const Point& v)
{
    return Point(v.x, 0.0f, v.z).GetNormalized();
}

// The yaw of one turning step toward a direction (flat unit vectors): the turn rate over the frame time,
// never more than the angle left, so that a long frame (1.25 rad at 8 fps) ends facing the direction
// instead of past it, where the next step would swing back.
float TurnStep(const Point& forward, const Point& right, const Point& direction, float frameTime)
{
    // The two dot products act as sine and cosine of the direction seen from the enemy, so the
    // angle is signed, positive to the right. At 60 fps a step is at most about 0.167 rad. A zero
    // direction gives atan2(0, 0) = 0, hence no turn.
    const float angleLeft = std::atan2(right.Dot(direction), forward.Dot(direction));
    const float most = TurnRate * frameTime;
    return std::clamp(angleLeft, -most, most);
}

float TowardRest(float value, float rest, float step)
{
    return value > rest ? value - step : value + step;
}
}  // namespace

AIMovement::AIMovement(Actor* owner) : Component(owner) {}

AIMovement::~AIMovement() = default;

PhysXCharacterControllerComponent* AIMovement::Controller() const
{
    return owner->GetComponent<PhysXCharacterControllerComponent>();
}

void AIMovement::Update(float deltaSeconds, AIRequest& request)
{
    // Death comes before the timers and the steering, so nothing below can overwrite the
    // knock-back velocity.
    if (request.kind == AIRequestKind::Die)
    {
        ApplyKnockback(deltaSeconds);
        return;
    }
    if (request.kind == AIRequestKind::Move && request.state == AIRequestState::Finished)
    {
        return;
    }
    // These timers also run while the enemy stands, so a path move after a pause may search on its
    // first frame.
    repathTimer += deltaSeconds;
    waypointTimer += deltaSeconds;
    reachabilityTimer += deltaSeconds;
    if (reachabilityTimer > ReachabilityInterval)
    {
        UpdatePlayerReachable();
        reachabilityTimer = 0.0f;
    }
    PhysXCharacterControllerComponent* controller = Controller();
    if (controller == nullptr)
    {
        return;
    }
    if (request.kind != AIRequestKind::Move)
    {
        // Zeroes the vertical part too. The wall push below still applies, so a standing enemy can
        // be moved off a wall.
        controller->SetVelocity({});
    }
    else
    {
        TestSight(deltaSeconds, request);
        if (usePath)
        {
            FollowPath(request);
        }
        else
        {
            SteerStraight(request);
        }
    }
    PushAwayFromWalls();
}

void AIMovement::ApplyKnockback(float deltaSeconds)
{
    PhysXCharacterControllerComponent* controller = Controller();
    if (controller == nullptr)
    {
        return;
    }
    // The velocity is handed over before it decays, so the first frame gets the full knock-back.
    controller->SetVelocity(knockback);
    const float step = KnockbackDecay * deltaSeconds;
    // At 0.016 s the step is 160: an x of 1000 becomes 840, and a y of 0 becomes -160, heading for
    // a fast fall instead of rest.
    knockback.x = TowardRest(knockback.x, 0.0f, step);
    knockback.y = TowardRest(knockback.y, KnockbackRestY, step);
    knockback.z = TowardRest(knockback.z, 0.0f, step);
}

void AIMovement::TestSight(float deltaSeconds, const AIRequest& request)
{
    // Counts during moves only, unlike the timers in Update.
    sightTimer += deltaSeconds;
    if (sightTimer <= SightInterval)
    {
        return;
    }
    sightTimer = 0.0f;
    const Point position = owner->transform.GetPosition();
    const Point from = position + Point(0.0f, RayHeight, 0.0f);
    // The ray's length is measured from the feet to the raised target. On level ground 300 apart
    // that is about 304, slightly past the target.
    const Point to = request.targetPoint + Point(0.0f, RayHeight, 0.0f);
    QueryHit hit;
    // Without a hit the earlier choice between path and straight line stands.
    if (!AIWorld::CastRay(from, to - from, AIWorld::Distance(position, to), owner, hit) ||
        hit.actor == nullptr)
    {
        return;
    }
    // Walking straight needs three things: the ray meets the player first, the height difference
    // is at most 100, and there is ground along the way. Otherwise the path is used.
    if (!AITags::Get().player.On(*hit.actor))
    {
        usePath = true;
    }
    else if (std::fabs(hit.actor->transform.GetPosition().y - position.y) > LedgeHeight)
    {
        usePath = true;
    }
    else
    {
        usePath = !HasGroundAlongLine(request);
    }
}

void AIMovement::SearchPath(const AIRequest& request)
{
    NavigationGraph* graph = AIWorld::Graph();
    if (graph == nullptr)
    {
        return;
    }
    NavigationPath found = graph->FindPath(owner->transform.GetPosition(), request.targetPoint, owner);
    path = std::move(found.points);
    pathFound = found.found;
    waypointTimer = 0.0f;
    if (pathFound && path.size() > 1)
    {
        // With three or more points the first is dropped and the enemy heads for the second; a
        // two-point path keeps both.
        if (path.size() > 2)
        {
            path.erase(path.begin());
        }
        // Moves the path's end from the graph's point to the ground under the target. If no ground
        // lies within 100, the graph's point stays.
        QueryHit hit;
        if (AIWorld::CastRay(request.targetPoint, Down, AnchorRayLength, owner, hit))
        {
            path.back() = hit.position;
        }
    }
    else if (pathFound && path.size() == 1)
    {
        // A single point gives no way to walk, so the path counts as empty and FollowPath searches
        // again after the repath interval.
        path.clear();
    }
}

void AIMovement::FollowPath(AIRequest& request)
{
    // When a reachable target has moved more than 150 from the path's end, the ground below it is
    // appended instead of searching anew. The ray ignores the target actor because it starts at
    // the target's own point.
    if (request.targetActor != nullptr && !path.empty() && playerReachable &&
        AIWorld::Distance(request.targetPoint, path.back()) > ReanchorDistance)
    {
        repathTimer = 0.0f;
        QueryHit hit;
        if (AIWorld::CastRay(request.targetPoint, Down, AnchorRayLength, request.targetActor, hit))
        {
            path.push_back(hit.position);
        }
    }
    if (path.empty() && repathTimer > RepathInterval)
    {
        SearchPath(request);
        repathTimer = 0.0f;
    }
    if (path.empty())
    {
        return;
    }
    SteerTowards(path.front(), true);
    // The timer runs since the last search or reached waypoint. Walking at 500 covers 250 in the
    // 0.5 s allowed; after that the path is dropped so that a later frame can search from where
    // the enemy is now.
    if (waypointTimer > WaypointTimeout)
    {
        path.clear();
        waypointTimer = 0.0f;
        return;
    }
    const Point position = owner->transform.GetPosition();
    if (AIWorld::Distance(position, path.front()) >= ArrivalRadius)
    {
        return;
    }
    // This may empty the path, so the checks below measure to the target point and not to a
    // waypoint.
    path.erase(path.begin());
    waypointTimer = 0.0f;
    const float remaining = AIWorld::Distance(position, request.targetPoint);
    // On a path the give-up distance is tested only on reaching a waypoint and only for enemies
    // tagged as fleeing; SteerStraight tests it each frame for any enemy.
    if (remaining > request.giveUpDistance && AITags::Get().fleeingEnemy.On(*owner))
    {
        request.state = AIRequestState::Finished;
        path.clear();
    }
    if (remaining < ArrivalRadius)
    {
        request.state = AIRequestState::Finished;
        path.clear();
    }
}

void AIMovement::SteerStraight(AIRequest& request)
{
    // Dropping the path makes a later switch back to path walking start with a fresh search.
    path.clear();
    SteerTowards(request.targetPoint, true);
    const float remaining = AIWorld::Distance(owner->transform.GetPosition(), request.targetPoint);
    // With the default NoGiveUp, the largest float, no finite distance can trigger the first test.
    if (remaining > request.giveUpDistance || remaining < ArrivalRadius)
    {
        request.state = AIRequestState::Finished;
    }
}

void AIMovement::UpdatePlayerReachable()
{
    Actor* player = AIWorld::FindPlayer();
    NavigationGraph* graph = AIWorld::Graph();
    if (player == nullptr || graph == nullptr)
    {
        return;
    }
    // This is a full path search, which is why Update spaces the calls 0.5 s apart.
    playerReachable =
        graph->FindPath(owner->transform.GetPosition(), player->transform.GetPosition(), owner).found;
}

bool AIMovement::HasGroundAlongLine(const AIRequest& request) const
{
    Point goal = request.targetPoint;
    if (!path.empty())
    {
        goal = path.back();
    }
    else if (request.targetActor != nullptr)
    {
        goal = request.targetActor->transform.GetPosition();
    }
    const Point from = owner->transform.GetPosition() + Point(0.0f, GroundLineHeight, 0.0f);
    const Point direction = (goal - from).GetNormalized();
    // For a goal 500 away on level ground the line drops from 100 above the enemy's position to
    // the goal, in ten steps of about 51. The first point is 90 up, so its ray reaches 60 below
    // the ground; the last one reaches 150 below.
    const float step = AIWorld::Distance(from, goal) / 10.0f;
    for (int i = 1; i <= 10; ++i)
    {
        QueryHit hit;
        const Point point = from + direction * (step * static_cast<float>(i));
        if (!AIWorld::CastRay(point + Point(0.0f, GroundRayLead, 0.0f), Down, GroundRayLength + GroundRayLead,
                              owner, hit))
        {
            return false;
        }
    }
    return true;
}

void AIMovement::SteerTowards(const Point& point, bool turn)
{
    const float speed = AITags::Get().fleeingEnemy.On(*owner) ? FleeSpeed : WalkSpeed;
    const Point toPoint = Flat(point - owner->transform.GetPosition());
    const Point forward = Flat(owner->transform.GetForward());
    const Point right = Flat(owner->transform.GetRight());
    // The dot product is the sine of the angle to the point, so deviations under about 2.9 degrees
    // are left alone and the heading does not jitter.
    if (turn && std::fabs(right.Dot(toPoint)) > SteerDeadZone)
    {
        owner->transform.RotateEuler(0.0f, TurnStep(forward, right, toPoint, AIWorld::FrameTime()), 0.0f);
    }
    if (forward.Dot(toPoint) > WalkConeCosine)
    {
        if (PhysXCharacterControllerComponent* controller = Controller())
        {
            // Uses the heading read before this frame's turn. The controller's vertical velocity
            // is kept so that steering does not cancel a fall.
            controller->SetVelocity({forward.x * speed, controller->GetVelocity().y, forward.z * speed});
        }
    }
}

void AIMovement::FaceTowards(const Point& point)
{
    const Point right = owner->transform.GetRight().GetNormalized();
    const Point toPoint = (point - owner->transform.GetPosition()).GetNormalized();
    // The direction was normalised with its height, so a point far above or below gives a smaller
    // value and reaches the dead zone sooner. For a level point 0.1 is about 5.7 degrees.
    const float side = right.x * toPoint.x + right.z * toPoint.z;
    if (std::fabs(side) > FaceDeadZone)
    {
        const float yaw =
            TurnStep(Flat(owner->transform.GetForward()), Flat(right), Flat(toPoint), AIWorld::FrameTime());
        owner->transform.RotateEuler(0.0f, yaw, 0.0f);
    }
}

void AIMovement::PushAwayFromWalls()
{
    // The diagonals are not unit length: each adds a full 1 on both axes to the sum.
    static const std::array<Point, 8> Directions = {Point(1, 0, 0),  Point(-1, 0, 0), Point(0, 0, 1),
                                                    Point(0, 0, -1), Point(1, 0, 1),  Point(1, 0, -1),
                                                    Point(-1, 0, 1), Point(-1, 0, -1)};
    PhysXCharacterControllerComponent* controller = Controller();
    if (controller == nullptr)
    {
        return;
    }
    const Point from = owner->transform.GetPosition() + Point(0.0f, RayHeight, 0.0f);
    Point sum;
    for (const Point& direction : Directions)
    {
        QueryHit hit;
        if (AIWorld::CastRay(from, direction, WallRayLength, owner, hit))
        {
            // Hits on opposite sides cancel out, as in a narrow corridor. A wall met by all three
            // +x rays sums to (3, 0, 0), which takes 1500 off the x velocity.
            sum = sum + direction;
        }
    }
    controller->SetVelocity(controller->GetVelocity() - sum * WallPush);
}
