#include "game/gameplay/camera/CameraCollisionComponent.h"

#include <algorithm>

#include "engine/world/Actor.h"
#include "engine/world/physics/SceneQueryFilter.h"
#include "engine/world/physics/SweepQuery.h"
#include "game/gameplay/camera/CameraControllerComponent.h"
#include "game/gameplay/camera/CameraOrbitComponent.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;
constexpr float TinyLength = 0.0001f;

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

bool CameraCollisionComponent::Hit(const Vec3& origin, const Vec3& direction, float distance,
                                   float& hitDistance) const
{
    SweepQuery sweep;
    sweep.origin = origin;
    sweep.direction = direction.GetNormalized();
    sweep.distance = distance;
    sweep.shapeKind = 0;
    sweep.radius = SweepRadius;
    sweep.ignore = myTarget;
    QueryHit hit;
    if (!sweep.Sweep(hit, Kiv::QueryFlag::Static))
    {
        return false;
    }
    hitDistance = hit.distance;
    return true;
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

void CameraCollisionComponent::Update(float)
{
    if (myTarget == nullptr)
    {
        return;
    }
    auto* orbit = owner->GetComponent<CameraOrbitComponent>();
    const bool orbiting = orbit != nullptr && orbit->myFollowTarget != nullptr;
    const Vec3 origin = myTarget->transform.GetPosition() + myOffset;
    // Toward where the orbit puts the camera when nothing is in the way, not where the camera is: once it has
    // been pulled in, the camera sits almost straight above the sweep's origin (the point it looks at is
    // higher), and a sweep toward it would measure the room overhead instead of the room behind the player.
    const Vec3 toCamera = orbiting ? orbit->GetLookPoint() + orbit->GetWantedBack() * mySweepDistance - origin
                                   : owner->transform.GetPosition() - origin;
    if (toCamera.Length() <= TinyLength)
    {
        return;
    }
    float room = 0.0f;
    const bool blocked = Room(origin, toCamera, room);
    if (orbit == nullptr)
    {
        return;
    }
    if (blocked && !orbiting)
    {
        orbit->SetCollisionDistance(room);
        return;
    }
    if (blocked && !orbit->CanRise())
    {
        // The fall view looks straight down from where it is: in front of what the sweep met, however close.
        orbit->ClearCollisionPitch();
        PullIn(*orbit, room);
        return;
    }
    if (!blocked)
    {
        orbit->ClearCollisionPitch();
        orbit->ResetDistance();
    }
    else if (room >= MinCameraDistance)
    {
        orbit->ClearCollisionPitch();
        PullIn(*orbit, room);
    }
    else
    {
        Rise(*orbit, origin, room);
    }
    // The rise eases between pitches, so on its way the camera's own line is not the one measured above.
    if (orbiting && orbit->CanRise() && orbit->IsRisen() && OrbitPlacesCamera(*owner))
    {
        KeepClear(*orbit, origin);
    }
}

void CameraCollisionComponent::Rise(CameraOrbitComponent& orbit, const Vec3& origin, float room) const
{
    const float from = orbit.myPitch;
    float bestPitch = from;
    float bestRoom = room;
    for (int step = 1; step <= RiseSteps && from < RiseTopPitch; ++step)
    {
        const float pitch = from + (RiseTopPitch - from) * static_cast<float>(step) / RiseSteps;
        const Vec3 toward = orbit.GetLookPoint() + orbit.GetBackAtPitch(pitch) * mySweepDistance - origin;
        float stepRoom = mySweepDistance;
        Room(origin, toward, stepRoom);
        if (stepRoom > bestRoom)
        {
            bestPitch = pitch;
            bestRoom = stepRoom;
        }
        if (stepRoom >= MinCameraDistance)
        {
            break;
        }
    }
    if (bestPitch > from)
    {
        orbit.SetCollisionPitch(bestPitch);
    }
    else
    {
        orbit.ClearCollisionPitch();
    }
    // Risen, the camera stays at the closest distance: over a low obstacle it would otherwise swing far out,
    // and back in when the rise ends. Where no pitch has that room (under a tree's crown with its back to the
    // trunk), it comes no further out than the best pitch's room.
    PullIn(orbit, std::min(bestRoom, MinCameraDistance));
}

void CameraCollisionComponent::KeepClear(CameraOrbitComponent& orbit, const Vec3& origin) const
{
    const Vec3 look = orbit.GetLookPoint();
    const Vec3 out = owner->transform.GetPosition() - look;
    const float distance = out.Length();
    if (distance <= TinyLength)
    {
        return;
    }
    // The point looked at lags the player; where it lies in or behind something (the player has just been
    // put somewhere else, or jumped onto a ledge), no line from it tells where the camera fits.
    const Vec3 toLook = look - origin;
    const float lookDistance = toLook.Length();
    float hit = 0.0f;
    if (lookDistance > TinyLength && Hit(origin, toLook, lookDistance, hit))
    {
        return;
    }
    if (!Hit(look, out, distance, hit) || hit >= distance)
    {
        return;
    }
    orbit.LimitDistance(hit);
    owner->transform.SetPosition(look + out * (std::min(orbit.myDistance, distance) / distance));
}
