#include "game/gameplay/camera/CameraCollisionComponent.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/assets/animation/AnimatorComponent.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/world/Actor.h"
#include "engine/world/TagRegistry.h"
#include "engine/world/components/CameraComponent.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/physics/PhysicsObject.h"
#include "engine/world/physics/RaycastQuery.h"
#include "engine/world/physics/SceneQueryFilter.h"
#include "engine/world/physics/SweepQuery.h"
#include "game/gameplay/camera/CameraControllerComponent.h"
#include "game/gameplay/camera/CameraOrbitComponent.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;
constexpr float TinyLength = 0.0001f;
// The orbit's shortest distance.
constexpr float NearestDistance = 0.1f;
// How far short of a touch (or past a thin thing's box) the camera stops, so that the next sweep from there
// starts clear.
constexpr float ClearSlack = 1.0f;
// The camera's line is swept this much further than the orbit's distance, so that a camera that would stand
// in a thin thing at the far end still finds room beyond it: across the widest thin thing and the sphere on
// both sides, at the steepest the look input may look down (65 degrees, whose cosine is just over 0.42).
constexpr float ThinReach =
    (CameraCollisionComponent::ThinWidth + 2.0f * CameraCollisionComponent::SweepRadius) / 0.42f;

// The faces of the level's ground that the sight of the chest is taken past, at most: a box's top
// and sides.
constexpr int MostGroundFaces = 3;
// What the player stands on lies within this of its foot, above or below (a foot on a slope, or just
// leaving the ground).
constexpr float GroundReach = 30.0f;

// The orbit camera places the camera this update: normal play, not the free or cinematic camera nor the
// no-clip flight.
bool OrbitPlacesCamera(Actor& camera)
{
    const auto* controller = camera.GetComponent<CameraControllerComponent>();
    return controller != nullptr && controller->GetMode() == CameraMode::Orbit &&
           !controller->GetInputState().myNoClip;
}
}  // namespace

CameraCollisionComponent::CameraCollisionComponent(Actor* owner)
    : Component(owner), myGroundTag(Kiv::TagRegistry::Get().Register(GroundTag))
{
}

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

void CameraCollisionComponent::Update(float deltaSeconds)
{
    // Whatever places the camera, the player's fade is worked out again for where it stands.
    myPlayerOpacityKnown = false;
    if (myTarget == nullptr)
    {
        mySeeThrough.LetGo(deltaSeconds);
        return;
    }
    auto* orbit = owner->GetComponent<CameraOrbitComponent>();
    if (orbit == nullptr || orbit->myFollowTarget == nullptr)
    {
        MeasureTowardTheCamera(orbit);
        mySeeThrough.LetGo(deltaSeconds);
    }
    else
    {
        myPivot = ReachablePivot(*orbit);
        const Vec3 back = orbit->GetWantedBack();
        const Actor* ground = GroundUnderTheTarget();
        const float room = KeepTheChestInSight(*orbit, back, MeasureLine(*orbit, back), ground);
        if (OrbitPlacesCamera(*owner))
        {
            owner->transform.SetPosition(myPivot + back * PlaceOnLine(back, orbit->myDistance, room));
            mySeeThrough.Begin();
            HoldWhatIsInTheWay(ground);
            mySeeThrough.End(deltaSeconds);
        }
        else
        {
            mySeeThrough.LetGo(deltaSeconds);
        }
    }
}

Vec3 CameraCollisionComponent::ReachablePivot(const CameraOrbitComponent& orbit) const
{
    // The point looked at lags the player: just after a jump onto a ledge it lies in the ledge, and running
    // backwards into a wall it may lie in the wall. From inside the player's capsule (the sweep's origin),
    // the way to it tells how far toward it the camera's line can start.
    const Vec3 look = orbit.GetLookPoint();
    const Vec3 from = myTarget->transform.GetPosition() + myOffset;
    const Vec3 toLook = look - from;
    const float length = toLook.Length();
    if (length <= TinyLength)
    {
        return look;
    }
    QueryHit hit;
    if (!Sphere(from, toLook, length, SweepRadius).Sweep(hit, Kiv::QueryFlag::Static))
    {
        return look;
    }
    return from + toLook * (std::max(hit.distance - ClearSlack, 0.0f) / length);
}

float CameraCollisionComponent::MeasureLine(CameraOrbitComponent& orbit, const Vec3& back)
{
    const float reach = mySweepDistance + ThinReach;
    Sphere(myPivot, back, reach, SweepRadius)
        .SweepMultiple(myHits.data(), myHits.size(), myHitCount, Kiv::QueryFlag::Static);
    float wall = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < myHitCount; ++i)
    {
        if (!IsThin(myHits[i]))
        {
            wall = myHits[i].distance;
            break;
        }
    }
    if (myHitCount == myHits.size())
    {
        wall = std::min(wall, myHits.back().distance);  // more thin things than counted: a wall at the last
    }
    if (wall <= mySweepDistance)
    {
        // In front of what the sweep met at once, however close (the fall view too, looking straight down),
        // and eased out again once it is gone.
        orbit.SetCollisionDistance(wall - HitMargin);
        orbit.LimitDistance(wall - HitMargin);
    }
    else
    {
        orbit.ResetDistance();
    }
    return wall <= reach ? wall - HitMargin : reach;
}

float CameraCollisionComponent::KeepTheChestInSight(CameraOrbitComponent& orbit, const Vec3& back, float room,
                                                    const Actor* ground)
{
    // From where the camera would stand, the sight of the chest; where the level's ground hides it, the
    // camera comes to the chest's side of the plane of the face that hides it (the ground is a box or a
    // slab: its faces are planes, and what stands on the chest's side of one sees past it), a margin off it.
    // A few faces at most stand in the way: a box's top and side.
    const float wanted = std::min(room, orbit.myMaxDistance);
    const Vec3 chest = myTarget->transform.GetPosition() + Vec3{0.0f, ChestHeight, 0.0f};
    float distance = wanted;
    std::array<QueryHit, MostHits> hits;
    std::size_t count = 0;
    for (int face = 0; face < MostGroundFaces && distance > NearestDistance; ++face)
    {
        const Vec3 toEye = myPivot + back * distance - chest;
        Sphere(chest, toEye, toEye.Length(), SightRadius)
            .SweepMultiple(hits.data(), hits.size(), count, Kiv::QueryFlag::Static);
        const auto hides = std::find_if(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(count),
                                        [this, ground](const QueryHit& hit)
                                        { return hit.actor != ground && IsGround(hit); });
        if (hides == hits.begin() + static_cast<std::ptrdiff_t>(count) || hides->distance <= 0.0f)
        {
            break;  // nothing of the ground on the way, or the chest in it (no face to come past)
        }
        // The face's normal points to the chest's side; coming in along the line must cross its plane.
        const Vec3 normal = hides->normal.GetNormalized();
        const float crossing = -normal.Dot(back);
        const float height = normal.Dot(myPivot - hides->position) - HitMargin;
        if (crossing <= TinyLength || height <= 0.0f)
        {
            break;
        }
        distance = std::max(std::min(distance, height / crossing), NearestDistance);
    }
    if (distance >= wanted)
    {
        return room;
    }
    orbit.SetCollisionDistance(distance);
    orbit.LimitDistance(distance);
    return distance;
}

bool CameraCollisionComponent::IsGround(const QueryHit& hit) const
{
    return hit.actor != nullptr && hit.actor->HasTagNumber(myGroundTag);
}

float CameraCollisionComponent::PlaceOnLine(const Vec3& back, float distance, float room) const
{
    const float wanted = std::clamp(distance, NearestDistance, std::max(room, NearestDistance));
    // Through every thin thing the camera would stand in (the hits are in order along the line), up to the
    // first thing that is not thin.
    float beyond = wanted;
    for (std::size_t i = 0; i < myHitCount && myHits[i].distance <= beyond && IsThin(myHits[i]); ++i)
    {
        beyond = std::max(beyond, LeavesAt(myHits[i], back) + ClearSlack);
    }
    if (beyond <= room)
    {
        return beyond;
    }
    // No room beyond them (a wall stands close behind): in front of the first it would stand in.
    float front = wanted;
    for (bool moved = true; moved;)
    {
        moved = false;
        for (std::size_t i = 0; i < myHitCount; ++i)
        {
            if (IsThin(myHits[i]) && myHits[i].distance <= front && LeavesAt(myHits[i], back) >= front)
            {
                front = myHits[i].distance - ClearSlack;
                moved = true;
            }
        }
    }
    return std::max(front, NearestDistance);
}

float CameraCollisionComponent::LeavesAt(const QueryHit& hit, const Vec3& back) const
{
    // The line leaves the box (grown by the sphere's radius) where it has passed the far side of every axis's
    // slab it crosses: the sphere is clear of the box, and so of the thing in it.
    Vec3 lowest;
    Vec3 highest;
    hit.body->GetWorldBounds(lowest, highest);
    const Vec3 direction = back.GetNormalized();
    float leaves = std::numeric_limits<float>::max();
    const float low[3] = {lowest.x, lowest.y, lowest.z};
    const float high[3] = {highest.x, highest.y, highest.z};
    const float from[3] = {myPivot.x, myPivot.y, myPivot.z};
    const float along[3] = {direction.x, direction.y, direction.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        if (std::fabs(along[axis]) <= TinyLength)
        {
            continue;  // along the slab: never leaves it this way
        }
        const float a = (low[axis] - SweepRadius - from[axis]) / along[axis];
        const float b = (high[axis] + SweepRadius - from[axis]) / along[axis];
        leaves = std::min(leaves, std::max(a, b));
    }
    return std::max(leaves, hit.distance);
}

void CameraCollisionComponent::MeasureTowardTheCamera(CameraOrbitComponent* orbit)
{
    const Vec3 origin = myTarget->transform.GetPosition() + myOffset;
    const Vec3 toCamera = owner->transform.GetPosition() - origin;
    if (orbit == nullptr || toCamera.Length() <= TinyLength)
    {
        return;
    }
    Sphere(origin, toCamera, mySweepDistance, SweepRadius)
        .SweepMultiple(myHits.data(), myHits.size(), myHitCount, Kiv::QueryFlag::Static);
    for (std::size_t i = 0; i < myHitCount; ++i)
    {
        if (!IsThin(myHits[i]) || i + 1 == myHits.size())
        {
            orbit->SetCollisionDistance(myHits[i].distance - HitMargin);
            return;
        }
    }
    orbit->ResetDistance();
}

float CameraCollisionComponent::PlayerOpacity() const
{
    // The player fades out as its body would fill the picture. The camera's last update in a frame comes
    // after the player's, so this is the body and the view the frame draws.
    if (myPlayerOpacityKnown)
    {
        return myPlayerOpacity;
    }
    myPlayerOpacityKnown = true;
    myPlayerOpacity = 1.0f;
    const auto* camera = owner->GetComponent<CameraComponent>();
    const auto* mesh = myTarget->GetComponent<MeshComponent>();
    if (camera == nullptr || mesh == nullptr || mesh->GetMesh() == nullptr)
    {
        return myPlayerOpacity;
    }
    myBody.Build(*mesh->GetMesh());
    const PerspectiveProjection& projection = camera->GetProjection();
    const auto* animator = myTarget->GetComponent<Kiv::AnimatorComponent>();
    const Kiv::AnimatorComponent::Palette* palette =
        animator != nullptr ? &animator->GetBoneTransforms() : nullptr;
    const GraphicsEngine::ClientSize picture = GraphicsEngine::GetInstance().GetRenderSize();
    const float share =
        myBody.ShareOfPicture(myTarget->transform, palette != nullptr ? palette->data() : nullptr,
                              palette != nullptr ? palette->size() : 0,
                              owner->transform.GetFastInverse() * projection.GetProjection(),
                              projection.GetNear(), {picture.width, picture.height, ScreenDoorCell});
    myPlayerOpacity = std::clamp((GoneShare - share) / (GoneShare - WholeShare), 0.0f, 1.0f);
    return myPlayerOpacity;
}

void CameraCollisionComponent::HoldWhatIsInTheWay(const Actor* ground)
{
    const Vec3 eye = owner->transform.GetPosition();
    std::array<QueryHit, MostHits> hits;
    std::size_t count = 0;
    // The way from the camera to the player's body around the pivot, a body's half wide: what stands beside
    // the player is not in the way.
    const Vec3 toPivot = myPivot - eye;
    const float distance = toPivot.Length() - BodyRadius;
    if (distance > TinyLength)
    {
        Sphere(eye, toPivot, distance, SeeThroughRadius)
            .SweepMultiple(hits.data(), hits.size(), count, Kiv::QueryFlag::Static);
        for (std::size_t i = 0; i < count; ++i)
        {
            if (IsThin(hits[i]))
            {
                mySeeThrough.Hold(hits[i].actor);
            }
        }
    }
    // The body below the pivot, point by point: a ramp's side, a wing or a rock lower than the camera's line
    // hides the legs and chest without touching the line. The level's ground is never seen through.
    const Vec3 foot = myTarget->transform.GetPosition();
    for (const float height : BodyHeights)
    {
        const Vec3 toPoint = foot + Vec3{0.0f, height, 0.0f} - eye;
        const float reach = toPoint.Length() - CapsuleRadius;
        if (reach <= TinyLength)
        {
            continue;
        }
        Sphere(eye, toPoint, reach, SightRadius)
            .SweepMultiple(hits.data(), hits.size(), count, Kiv::QueryFlag::Static);
        for (std::size_t i = 0; i < count; ++i)
        {
            if (hits[i].actor != ground && !IsGround(hits[i]))
            {
                mySeeThrough.Hold(hits[i].actor);
            }
        }
    }
}

const Actor* CameraCollisionComponent::GroundUnderTheTarget() const
{
    RaycastQuery down;
    down.origin = myTarget->transform.GetPosition() + Vec3{0.0f, GroundReach, 0.0f};
    down.direction = {0.0f, -1.0f, 0.0f};
    down.maxDistance = 2.0f * GroundReach;
    down.ignore = myTarget;
    QueryHit ground;
    return down.Raycast(ground, Kiv::QueryFlag::Static) ? ground.actor : nullptr;
}
