#include "game/gameplay/camera/CameraCollisionComponent.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/world/Actor.h"
#include "engine/world/components/CameraComponent.h"
#include "engine/world/physics/PhysicsObject.h"
#include "engine/world/physics/SceneQueryFilter.h"
#include "engine/world/physics/SweepQuery.h"
#include "game/gameplay/camera/CameraControllerComponent.h"
#include "game/gameplay/camera/CameraMath.h"
#include "game/gameplay/camera/CameraOrbitComponent.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;
constexpr float TinyLength = 0.0001f;
// Hits a sweep reports at most; more thin things than this on one way count as a wall at the last.
constexpr std::size_t MostHits = 16;
constexpr float DegreesToRadians = 0.017453292f;
// How far short of a touch the camera stops when it steps out of the player's body.
constexpr float ClearSlack = 1.0f;

// The camera comes no further out than where the sweep met the obstacle.
void PullIn(CameraOrbitComponent& orbit, float distance)
{
    orbit.SetCollisionDistance(distance);
    orbit.LimitDistance(distance + CameraCollisionComponent::HitMargin);
}

// The orbit camera places the camera this update: normal play, not the free or cinematic camera nor the
// no-clip flight.
bool OrbitPlacesCamera(Actor& camera)
{
    const auto* controller = camera.GetComponent<CameraControllerComponent>();
    return controller != nullptr && controller->GetMode() == CameraMode::Orbit &&
           !controller->GetInputState().myNoClip;
}
}  // namespace

CameraCollisionComponent::CameraCollisionComponent(Actor* owner) : Component(owner) {}

CameraCollisionComponent::~CameraCollisionComponent() = default;

SweepQuery CameraCollisionComponent::Sphere(const Vec3& from, const Vec3& direction, float distance,
                                            float radius) const
{
    SweepQuery sweep;
    sweep.origin = from;
    sweep.direction = direction;
    sweep.distance = distance;
    sweep.shapeKind = 0;
    sweep.radius = radius;
    sweep.ignore = myTarget;
    return sweep;
}

bool CameraCollisionComponent::IsThin(const QueryHit& hit)
{
    if (hit.body == nullptr)
    {
        return false;
    }
    Vec3 lowest;
    Vec3 highest;
    hit.body->GetWorldBounds(lowest, highest);
    return highest.x - lowest.x <= ThinWidth && highest.z - lowest.z <= ThinWidth;
}

bool CameraCollisionComponent::Hit(const Vec3& origin, const Vec3& direction, float distance,
                                   float& hitDistance, const Kiv::PhysicsObject* alsoThis) const
{
    const SweepQuery sweep = Sphere(origin, direction, distance, SweepRadius);
    std::array<QueryHit, MostHits> hits;
    std::size_t count = 0;
    if (!sweep.SweepMultiple(hits.data(), hits.size(), count, Kiv::QueryFlag::Static))
    {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        if (!IsThin(hits[i]) || (alsoThis != nullptr && hits[i].body == alsoThis))
        {
            hitDistance = hits[i].distance;
            return true;
        }
    }
    if (count == hits.size())
    {
        hitDistance = hits.back().distance;
        return true;
    }
    return false;
}

bool CameraCollisionComponent::Room(const Vec3& origin, const Vec3& toward, float& room) const
{
    float hit = 0.0f;
    if (!Hit(origin, toward, mySweepDistance, hit))
    {
        return false;
    }
    room = hit - HitMargin;
    return true;
}

void CameraCollisionComponent::Update(float deltaSeconds)
{
    myPlayerOpacity = 1.0f;
    if (!Steer())
    {
        if (auto* orbit = owner->GetComponent<CameraOrbitComponent>())
        {
            orbit->ClearViewPitch();
        }
        mySeeThrough.LetGo(deltaSeconds);
        return;
    }
    // The distance eases out, so the camera's own place is not the one measured: it may have swung into
    // something on its way, and close to the player it needs room beside the head.
    auto& orbit = *owner->GetComponent<CameraOrbitComponent>();
    KeepOutOfGeometry(orbit, myTarget->transform.GetPosition() + myOffset);
    if (!orbit.IsFallView())
    {
        LookPastTheShoulder(orbit);
    }
    // Once it has had to go up over the head (too little room behind the player to stay clear of its body
    // beside it), the camera looks down far enough to keep the head in the picture, until there is room for
    // the whole shoulder shift again.
    float riseGoal = 0.0f;
    const bool lifted = KeepOutOfPlayer(riseGoal);
    myOverTheHead = !orbit.IsFallView() &&
                    (lifted || (myOverTheHead && myRoomBehind < BodyRadius + BodyClearance + ShoulderRoom));
    if (lifted)
    {
        myRiseGoal = riseGoal;
    }
    RiseOverTheHead(myOverTheHead ? myRiseGoal : 0.0f, deltaSeconds);
    if (myOverTheHead || myRise > TinyLength)
    {
        orbit.SetViewPitch(PitchThatSeesTheHead());
    }
    else
    {
        orbit.ClearViewPitch();
    }
    const float gap = std::clamp(BodyGap(owner->transform.GetPosition()) / PlayerFadeDistance, 0.0f, 1.0f);
    myPlayerOpacity =
        1.0f - (1.0f - CameraSeeThrough::Opacity) * (1.0f - gap);  // whole, exactly, at the distance
    mySeeThrough.Begin();
    HoldWhatIsInTheWay(orbit);
    mySeeThrough.End(deltaSeconds);
}

bool CameraCollisionComponent::Steer()
{
    if (myTarget == nullptr)
    {
        return false;
    }
    auto* orbit = owner->GetComponent<CameraOrbitComponent>();
    const bool orbiting = orbit != nullptr && orbit->myFollowTarget != nullptr;
    const Vec3 origin = myTarget->transform.GetPosition() + myOffset;
    // Toward where the orbit puts the camera when nothing is in the way, not where the camera is: once it has
    // been pulled in (and aside), the camera sits close to the sweep's origin, and a sweep toward it would
    // measure the room beside or over the player instead of the room behind it.
    const Vec3 toCamera = orbiting ? orbit->GetLookPoint() + orbit->GetWantedBack() * mySweepDistance - origin
                                   : owner->transform.GetPosition() - origin;
    if (toCamera.Length() <= TinyLength)
    {
        return false;
    }
    float room = 0.0f;
    const bool blocked = Room(origin, toCamera, room);
    // How far behind the player's axis, across the ground, the camera can be at the look input's pitch.
    const Vec3 way = toCamera.GetNormalized();
    myRoomBehind = blocked ? (room + HitMargin) * std::hypot(way.x, way.z) : mySweepDistance;
    if (orbit == nullptr)
    {
        return false;
    }
    if (!blocked)
    {
        orbit->ResetDistance();
    }
    else if (orbiting)
    {
        // In front of what the sweep met at once, however close (the fall view too, looking straight down).
        PullIn(*orbit, room);
    }
    else
    {
        orbit->SetCollisionDistance(room);
    }
    return orbiting && OrbitPlacesCamera(*owner);
}

const Kiv::PhysicsObject* CameraCollisionComponent::InsideGeometry(const Vec3& point) const
{
    // A sweep of no length reports only what the sphere overlaps where it stands.
    const SweepQuery inside = Sphere(point, {}, 0.0f, SurfaceClearance);
    QueryHit overlap;
    return inside.Sweep(overlap, Kiv::QueryFlag::Static) ? overlap.body : nullptr;
}

void CameraCollisionComponent::KeepOutOfGeometry(CameraOrbitComponent& orbit, const Vec3& origin) const
{
    const Vec3 camera = owner->transform.GetPosition();
    const Kiv::PhysicsObject* inside = InsideGeometry(camera);
    if (inside == nullptr)
    {
        return;
    }
    // The point looked at lags the player; where it lies in or behind something (the player has just been
    // put somewhere else, or jumped onto a ledge), the line from the sweep's origin tells where the camera
    // fits instead. Thin things on the way stay where they are, but for the one the camera stands in.
    const Vec3 look = orbit.GetLookPoint();
    const Vec3 toLook = look - origin;
    float hit = 0.0f;
    const bool lookReached = toLook.Length() <= TinyLength || !Hit(origin, toLook, toLook.Length(), hit);
    const Vec3 from = lookReached ? look : origin;
    const Vec3 out = camera - from;
    const float distance = out.Length();
    if (distance <= TinyLength || !Hit(from, out, distance, hit, inside))
    {
        return;
    }
    if (lookReached)
    {
        orbit.LimitDistance(hit);
    }
    owner->transform.SetPosition(from + out * (hit / distance));
}

void CameraCollisionComponent::LookPastTheShoulder(const CameraOrbitComponent& orbit)
{
    const Vec3 camera = owner->transform.GetPosition();
    // Aside as the camera comes close, as the room behind the player allows (with none, it goes over the
    // head instead), and never so far that the player's axis leaves the picture's side.
    const float distance = (camera - orbit.GetLookPoint()).Length();
    const float room = (myRoomBehind - BodyRadius - BodyClearance) / ShoulderRoom;
    const Vec3 forward = owner->transform.GetForward();
    const float level = std::hypot(forward.x, forward.z);
    const Vec3 foot = myTarget->transform.GetPosition();
    const float ahead = level > TinyLength
                            ? ((foot.x - camera.x) * forward.x + (foot.z - camera.z) * forward.z) / level
                            : 0.0f;
    const auto* view = owner->GetComponent<CameraComponent>();
    const float halfWidth = view != nullptr ? view->GetProjection().GetFov() * 0.5f * DegreesToRadians : 0.0f;
    const float shift = std::min(ShoulderShift * std::clamp(1.0f - distance / ShoulderDistance, 0.0f, 1.0f) *
                                     std::clamp(room, 0.0f, 1.0f),
                                 std::max(ahead, 0.0f) * std::tan(halfWidth));
    if (shift <= TinyLength)
    {
        return;
    }
    // The side it took last, unless the other has more room for the shift.
    const Vec3 aside = owner->transform.GetRight().GetNormalized() * myShoulderSide;
    float sideRoom = Clear(camera, aside, shift);
    if (sideRoom < shift)
    {
        const float otherRoom = Clear(camera, -aside, shift);
        if (otherRoom > sideRoom)
        {
            myShoulderSide = -myShoulderSide;
            sideRoom = otherRoom;
        }
    }
    owner->transform.SetPosition(camera +
                                 owner->transform.GetRight().GetNormalized() * (myShoulderSide * sideRoom));
}

CameraCollisionComponent::HeadSight CameraCollisionComponent::SightOfTheHead() const
{
    const Vec3 eye = owner->transform.GetPosition();
    const Vec3 head = myTarget->transform.GetPosition() + Vec3{0.0f, HeadHeight, 0.0f};
    const Vec3 forward = owner->transform.GetForward();
    const float across = std::hypot(forward.x, forward.z);
    HeadSight sight;
    sight.along =
        across > TinyLength ? ((head.x - eye.x) * forward.x + (head.z - eye.z) * forward.z) / across : 0.0f;
    sight.drop = eye.y - head.y;
    sight.pitch = std::atan2(-forward.y, across);
    const auto* camera = owner->GetComponent<CameraComponent>();
    sight.halfPicture = camera != nullptr ? camera->GetProjection().GetVerticalFovRadians() * 0.5f : 0.0f;
    return sight;
}

float CameraCollisionComponent::PitchThatSeesTheHead() const
{
    // The head's angle below the camera's heading, less what the picture shows below its middle.
    const HeadSight sight = SightOfTheHead();
    return std::atan2(sight.drop, sight.along) - std::max(sight.halfPicture - HeadInPictureMargin, 0.0f);
}

float CameraCollisionComponent::RoomToSeeTheHead() const
{
    // The steepest way down the picture shows, the head kept half as far inside its lower edge as the pitch
    // over the head keeps it.
    const HeadSight sight = SightOfTheHead();
    const float lowest = sight.pitch + std::max(sight.halfPicture - 0.5f * HeadInPictureMargin, 0.0f);
    if (lowest >= 0.5f * std::numbers::pi_v<float>)
    {
        return std::numeric_limits<float>::max();
    }
    if (sight.along <= TinyLength)
    {
        return 0.0f;
    }
    return std::max(sight.along * std::tan(lowest) - sight.drop, 0.0f);
}

float CameraCollisionComponent::BodyGap(const Vec3& point) const
{
    // From the point to the segment on the player's axis whose capsule of BodyRadius is the body.
    const Vec3 foot = myTarget->transform.GetPosition();
    const float low = foot.y + BodyRadius;
    const float high = foot.y + BodyHeight - BodyRadius;
    const float along = std::clamp(point.y, low, high);
    const float distance = (point - Vec3{foot.x, along, foot.z}).Length();
    return distance - BodyRadius - BodyClearance;
}

float CameraCollisionComponent::Clear(const Vec3& from, const Vec3& direction, float distance) const
{
    // Measured with the sphere the camera keeps from surfaces (it may stand closer to one than the sweep's
    // own sphere), and stopped a little short of the touch, so that the next way from there starts clear.
    const SweepQuery way = Sphere(from, direction, distance, SurfaceClearance);
    QueryHit hit;
    return way.Sweep(hit, Kiv::QueryFlag::Static) ? std::clamp(hit.distance - ClearSlack, 0.0f, distance)
                                                  : distance;
}

bool CameraCollisionComponent::KeepOutOfPlayer(float& riseGoal) const
{
    Vec3 camera = owner->transform.GetPosition();
    if (BodyGap(camera) >= 0.0f)
    {
        return false;
    }
    // First further out along its own line, where the player stays where the camera looks; the body is
    // convex, so the way out is one stretch, found by halving.
    const Vec3 back = -owner->transform.GetForward().GetNormalized();
    float inside = 0.0f;
    float outside = 2.0f * (BodyRadius + BodyClearance) + BodyHeight;
    for (int step = 0; step < ExitSearchSteps; ++step)
    {
        const float middle = 0.5f * (inside + outside);
        (BodyGap(camera + back * middle) < 0.0f ? inside : outside) = middle;
    }
    camera += back * Clear(camera, back, outside);
    // Then, where something stands behind, straight up over the head as far as there is room: the closer to
    // the axis, the higher (the capsule's top half-sphere).
    const Vec3 foot = myTarget->transform.GetPosition();
    const float reach = BodyRadius + BodyClearance;
    const float across = std::hypot(camera.x - foot.x, camera.z - foot.z);
    bool lifted = false;
    if (BodyGap(camera) < 0.0f && across < reach)
    {
        const float clear = foot.y + BodyHeight - BodyRadius + std::sqrt(reach * reach - across * across);
        if (camera.y < clear)
        {
            camera.y += Clear(camera, {0.0f, 1.0f, 0.0f}, clear - camera.y);
            // None at the body's rim, where the camera only just had to go up, so that the way up is smooth.
            riseGoal = OverHeadRise * (1.0f - across / reach);
            lifted = true;
        }
    }
    owner->transform.SetPosition(camera);
    return lifted;
}

void CameraCollisionComponent::RiseOverTheHead(float riseGoal, float deltaSeconds)
{
    // Eased both ways, and never above where the head would leave the picture at the pitch the camera has
    // now: the pitch eases after the rise (it keeps the head a little further inside the picture's edge than
    // the rise needs), and the camera rises with it.
    myRise =
        std::min(CameraMath::DampTowards(myRise, riseGoal, OverHeadRate, deltaSeconds), RoomToSeeTheHead());
    if (myRise <= TinyLength)
    {
        myRise = 0.0f;
        return;
    }
    Vec3 camera = owner->transform.GetPosition();
    camera.y += Clear(camera, {0.0f, 1.0f, 0.0f}, myRise);
    owner->transform.SetPosition(camera);
}

void CameraCollisionComponent::HoldWhatIsInTheWay(const CameraOrbitComponent& orbit)
{
    // The way from the camera to the player's body around the point it looks at, a body's half wide: what
    // stands beside the player is not in the way.
    const Vec3 eye = owner->transform.GetPosition();
    const Vec3 toLook = orbit.GetLookPoint() - eye;
    const float distance = toLook.Length() - BodyRadius;
    if (distance <= TinyLength)
    {
        return;
    }
    const SweepQuery way = Sphere(eye, toLook, distance, SeeThroughRadius);
    std::array<QueryHit, MostHits> hits;
    std::size_t count = 0;
    way.SweepMultiple(hits.data(), hits.size(), count, Kiv::QueryFlag::Static);
    for (std::size_t i = 0; i < count; ++i)
    {
        if (IsThin(hits[i]))
        {
            mySeeThrough.Hold(hits[i].actor);
        }
    }
}
