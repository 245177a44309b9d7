/*
 * Measures what a camera shows and finds places where a player can stand, from transforms, the
 * projection and queries against static bodies. The view checks put points into the camera's own
 * axes and compare them with the picture's spread, while the hiding and inside checks ask the
 * physics world. The foot finders look for ground first and then test the spot, handing the result
 * back through a reference beside a success or a reasoned failure. Nothing is kept between calls,
 * so each answer holds for the moment it is asked.
 */
#include "tests/game/gameplay/camera/CameraView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/world/Actor.h"
#include "engine/world/components/CameraComponent.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/physics/RaycastQuery.h"
#include "engine/world/physics/SceneQueryFilter.h"
#include "engine/world/physics/SweepQuery.h"
#include "game/gameplay/camera/CameraCollisionComponent.h"
#include "tests/game/gameplay/camera/PlayerBody.h"

namespace GameTest::CameraView
{
namespace
{
using Vec3 = CommonUtilities::Vector3<float>;
constexpr float Degree = 0.017453292f;
// Only the ratio of the two sizes matters: it turns the horizontal spread into the vertical one.
constexpr float WindowWidth = 1600.0f;
constexpr float WindowHeight = 900.0f;
// Seen past its shoulder, an eighth of the player's body is in the picture: the shoulder, the arm and the
// side of the helmet.
constexpr float SeenShare = 0.125f;

// The picture's half width and half height at unit depth.
struct PictureSpread
{
    float horizontal = 0.0f;
    float vertical = 0.0f;
};

PictureSpread SpreadOf(Actor& camera)
{
    // Without a renderer the projection keeps the vertical angle it was made with: the window's shape gives
    // it from the horizontal field of view the orbit camera set.
    const float fov = camera.GetComponent<CameraComponent>()->GetProjection().GetFov();
    const float horizontal = std::tan(fov * Degree * 0.5f);
    // At a field of view of 90 degrees this gives 1 across and 900 / 1600 = 0.5625 up.
    return {horizontal, horizontal * WindowHeight / WindowWidth};
}
// The first static thing straight down from the point, within 10 m.
bool GroundBelow(const Vec3& point, Vec3& ground)
{
    RaycastQuery down;
    down.origin = point;
    down.direction = {0.0f, -1.0f, 0.0f};
    down.maxDistance = 1000.0f;
    QueryHit hit;
    if (!down.Raycast(hit, Kiv::QueryFlag::Static))
    {
        // The ground is left as it was, so a caller can set a fallback beforehand.
        return false;
    }
    ground = hit.position;
    return true;
}
}  // namespace

// Tests the picture's edges only; a point behind a wall still counts as in view.
bool InView(Actor& camera, const Vec3& point)
{
    const auto& m = camera.transform;
    const Vec3 to = point - m.GetPosition();
    const float depth = to.Dot(m.GetForward().GetNormalized());
    const float across = to.Dot(m.GetRight().GetNormalized());
    const float up = to.Dot(m.GetUp().GetNormalized());
    const PictureSpread spread = SpreadOf(camera);
    // The depth test comes first because the spread grows with depth and means nothing behind the
    // camera. With spreads of 1 and 0.5625, a point 200 deep may lie 200 aside and 112.5 up or
    // down.
    return depth > NearPlane && std::fabs(up) <= depth * spread.vertical &&
           std::fabs(across) <= depth * spread.horizontal;
}

float PlayerShareInView(Actor& camera, const PlayerBody& body, const Actor& player)
{
    std::size_t seen = 0;
    for (const Vec3& corner : body.Corners())
    {
        seen += InView(camera, PlayerBody::Place(player.transform, corner)) ? 1 : 0;
    }
    // A body without corners counts as unseen, which also avoids dividing by zero.
    return body.Corners().empty() ? 0.0f
                                  : static_cast<float>(seen) / static_cast<float>(body.Corners().size());
}

bool SeesPlayer(Actor& camera, const PlayerBody& body, const Actor& player)
{
    return PlayerShareInView(camera, body, player) >= SeenShare;
}

bool InsideAStaticBody(const Actor& camera)
{
    SweepQuery inside;
    inside.origin = camera.transform.GetPosition();
    inside.direction = {0.0f, 1.0f, 0.0f};
    // With the near plane's distance as radius, a camera that close to a face counts as inside,
    // even if its own point is still outside.
    inside.radius = NearPlane;
    QueryHit overlap;
    return inside.Sweep(overlap, Kiv::QueryFlag::Static);
}

// Walks from the camera toward the point and reports whether a static body that is not thin comes
// first. Hits on the ignored actor don't count.
bool HiddenBehindStatic(const Actor& camera, const Vec3& point, const Actor* ignore)
{
    const Vec3 eye = camera.transform.GetPosition();
    RaycastQuery sight;
    sight.origin = eye;
    sight.direction = point - eye;
    sight.maxDistance = (point - eye).Length();
    sight.ignore = ignore;
    // Past every thin thing on the way, one ray at a time.
    for (int thin = 0; thin < 8; ++thin)
    {
        QueryHit blocker;
        if (!sight.Raycast(blocker, Kiv::QueryFlag::Static))
        {
            return false;
        }
        if (!CameraCollisionComponent::IsThin(blocker))
        {
            return true;
        }
        // Half a unit beyond the hit, so that the next ray does not start on the face just met. A
        // hit at 120 on a way of 400 moves the start by 120.5 and leaves 279.5.
        const Vec3 past = sight.origin + sight.direction.GetNormalized() * (blocker.distance + 0.5f);
        sight.maxDistance -= (past - sight.origin).Length();
        sight.origin = past;
        if (sight.maxDistance <= 0.0f)
        {
            // The last thin hit lay within half a unit of the point, so nothing is left to look
            // through.
            return false;
        }
    }
    // Eight thin hits without a clear way count as hidden, which also bounds the loop.
    return true;
}

float PitchDegrees(const Actor& camera)
{
    // Looking down is positive: a forward y of -0.5 gives 30 degrees.
    return std::asin(-camera.transform.GetForward().GetNormalized().y) / Degree;
}

::testing::AssertionResult FootInFrontOf(const Actor& thing, const Vec3& aim, float awayDegrees, float gap,
                                         Vec3& foot)
{
    // A zero aim stands for the thing's own position. Just its x and z are used.
    const Vec3 middle = aim.LengthSqr() > 0.0f ? aim : thing.transform.GetPosition();
    // Heading 0 points along +z and 90 along +x.
    const Vec3 away{std::sin(awayDegrees * Degree), 0.0f, std::cos(awayDegrees * Degree)};
    constexpr float Far = 1500.0f;
    constexpr float Knee = 50.0f;
    const auto groundBelow = [](const Vec3& point, float& height)
    {
        Vec3 ground;
        if (!GroundBelow(point, ground))
        {
            return false;
        }
        height = ground.y;
        return true;
    };
    // The ground off the thing, where there is any (past a level's edge, the height of its floor, 0).
    float meadow = 0.0f;
    // The result may be ignored: on a miss the height keeps its 0.
    groundBelow(Vec3{middle.x, 200.0f, middle.z} + away * Far, meadow);
    RaycastQuery ray;
    // Starts 1500 out at knee height and runs back to the middle, so it meets the outer face on
    // the player's side.
    ray.origin = Vec3{middle.x, meadow + Knee, middle.z} + away * Far;
    ray.direction = -away;
    ray.maxDistance = Far;
    QueryHit face;
    if (!ray.Raycast(face, Kiv::QueryFlag::Static))
    {
        return ::testing::AssertionFailure() << "no face";
    }
    // Without this check the gap would be measured from another body's face.
    if (face.actor != &thing)
    {
        return ::testing::AssertionFailure() << "something else stands in front of it";
    }
    // For a face at z 500, heading 0 and a gap of 60, the foot gets z 560. Its y is a placeholder
    // until the ground is found below, and stays 0 if there is none.
    foot = Vec3{face.position.x, 0.0f, face.position.z} + away * gap;
    if (!groundBelow({foot.x, meadow + 2.0f * Knee, foot.z}, foot.y))
    {
        return ::testing::AssertionFailure() << "no ground where the player stands";
    }
    return ::testing::AssertionSuccess();
}

namespace
{
// The player's capsule, a little wider, from its foot to its top.
constexpr float Room = 22.0f;
constexpr float Capsule = 180.0f;

// Nothing static where the body of a player standing at the foot would be.
bool RoomToStand(const Vec3& foot)
{
    SweepQuery body;
    // The sphere starts 24 up, its underside 2 clear of level ground, so the floor itself is no
    // touch. It travels 180 - 44 = 136, which brings its top to 182.
    body.origin = foot + Vec3{0.0f, Room + 2.0f, 0.0f};
    body.direction = {0.0f, 1.0f, 0.0f};
    body.distance = Capsule - 2.0f * Room;
    body.radius = Room;
    QueryHit touch;
    return !body.Sweep(touch, Kiv::QueryFlag::Static);
}
}  // namespace

::testing::AssertionResult FootBelow(const Vec3& point, Vec3& foot)
{
    if (!GroundBelow(point, foot))
    {
        return ::testing::AssertionFailure() << "no ground";
    }
    // The foot already holds the ground point here, even when the check fails.
    if (!RoomToStand(foot))
    {
        return ::testing::AssertionFailure() << "no room to stand";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult FootUnder(const std::vector<Actor*>& things, float lowest, float highest,
                                     Vec3& foot)
{
    // The box starts inside out so that the first bounds replace every side. With an empty list it
    // stays so, the scan below never runs, and the result is a failure.
    Vec3 low{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
             std::numeric_limits<float>::max()};
    Vec3 high = low * -1.0f;
    for (Actor* thing : things)
    {
        auto* mesh = thing != nullptr ? thing->GetComponent<MeshComponent>() : nullptr;
        if (mesh == nullptr)
        {
            return ::testing::AssertionFailure() << "a thing draws nothing";
        }
        const BoxBounds& box = mesh->GetWorldBounds();
        low = {std::min(low.x, box.min.x), std::min(low.y, box.min.y), std::min(low.z, box.min.z)};
        high = {std::max(high.x, box.max.x), std::max(high.y, box.max.y), std::max(high.z, box.max.z)};
    }
    const auto isOne = [&things](const Actor* actor)
    { return std::find(things.begin(), things.end(), actor) != things.end(); };
    const Vec3 middle = (low + high) * 0.5f;
    constexpr float Step = 20.0f;
    float nearest = std::numeric_limits<float>::max();
    for (float x = low.x; x <= high.x; x += Step)
    {
        for (float z = low.z; z <= high.z; z += Step)
        {
            // The ground: the first thing down from above them that is none of them.
            SweepQuery down;
            down.origin = {x, high.y + 1.0f, z};
            down.direction = {0.0f, -1.0f, 0.0f};
            down.distance = high.y - low.y + 5000.0f;
            down.radius = 1.0f;
            std::array<QueryHit, 8> hits;
            std::size_t count = 0;
            down.SweepMultiple(hits.data(), hits.size(), count, Kiv::QueryFlag::Static);
            // Only the first count entries were filled, so the search ends there. A column with no
            // ground besides the things themselves is skipped.
            const auto ground = std::find_if(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(count),
                                             [&isOne](const QueryHit& hit) { return !isOne(hit.actor); });
            if (ground == hits.begin() + static_cast<std::ptrdiff_t>(count))
            {
                continue;
            }
            RaycastQuery up;
            // Raised by 1 so that the ray does not start on the ground's own face.
            up.origin = ground->position + Vec3{0.0f, 1.0f, 0.0f};
            up.direction = {0.0f, 1.0f, 0.0f};
            up.maxDistance = highest;
            QueryHit underside;
            // The first body overhead must be one of the things, so a spot under something else is
            // dropped. The lowest height is measured from the ground, not from the raised start.
            if (!up.Raycast(underside, Kiv::QueryFlag::Static) || !isOne(underside.actor) ||
                underside.position.y - ground->position.y < lowest)
            {
                continue;
            }
            // Distance over the ground from the middle of the things' box. The nearest spot with
            // room wins, and on a tie the one scanned first stays.
            const float off = (Vec3{x, 0.0f, z} - Vec3{middle.x, 0.0f, middle.z}).Length();
            if (RoomToStand(ground->position) && off < nearest)
            {
                nearest = off;
                foot = ground->position;
            }
        }
    }
    // Still the starting value, so no spot passed and the foot was never written.
    if (nearest == std::numeric_limits<float>::max())
    {
        return ::testing::AssertionFailure() << "no room under them";
    }
    return ::testing::AssertionSuccess();
}
}  // namespace GameTest::CameraView
