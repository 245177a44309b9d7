#include "game/gameplay/camera/CameraCollisionComponent.h"

#include "engine/world/Actor.h"
#include "engine/world/physics/SceneQueryFilter.h"
#include "engine/world/physics/SweepQuery.h"
#include "game/gameplay/camera/CameraOrbitComponent.h"

namespace
{
constexpr float TinyLength = 0.0001f;
}  // namespace

CameraCollisionComponent::CameraCollisionComponent(Actor* owner) : Component(owner) {}

CameraCollisionComponent::~CameraCollisionComponent() = default;

void CameraCollisionComponent::Update(float)
{
    if (myTarget == nullptr)
    {
        return;
    }
    const CommonUtilities::Vector3<float> origin = myTarget->transform.GetPosition() + myOffset;
    const CommonUtilities::Vector3<float> toCamera = owner->transform.GetPosition() - origin;
    if (toCamera.Length() <= TinyLength)
    {
        return;
    }
    SweepQuery sweep;
    sweep.origin = origin;
    sweep.direction = toCamera.GetNormalized();
    sweep.distance = mySweepDistance;
    sweep.shapeKind = 0;
    sweep.radius = SweepRadius;
    sweep.ignore = myTarget;
    QueryHit hit;
    const bool blocked = sweep.Sweep(hit, Kiv::QueryFlag::Static);
    if (auto* orbit = owner->GetComponent<CameraOrbitComponent>())
    {
        if (blocked)
        {
            orbit->SetCollisionDistance(hit.distance - HitMargin);
        }
        else
        {
            orbit->ResetDistance();
        }
    }
}
