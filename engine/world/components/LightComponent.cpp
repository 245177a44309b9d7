/*
 * Creates a renderer light from a level record and places it on request. Init picks the light
 * class by the record's kind and gives it a matching shadow projection. SetFollowActor fixes an
 * offset once, and UpdateLight then combines that offset, the target's position and the owner's
 * transform on each call. The component owns the light; callers only borrow the pointer.
 */
#include "engine/world/components/LightComponent.h"

#include "engine/render/DirectionalLight.h"
#include "engine/render/PointLight.h"
#include "engine/render/SpotLight.h"
#include "engine/world/Actor.h"
#include "engine/world/components/PerspectiveProjection.h"
#include "engine/world/level/ComponentRecords.h"

namespace
{
constexpr float ShadowMapSide = 2048.0f;
// Half the width of the directional shadow volume, so the whole side is 8192.
constexpr float OrthographicHalfSize = 4096.0f;
constexpr float OrthographicNear = 0.1f;
constexpr float OrthographicFar = 15000.0f;
}  // namespace

// The casts hold only while GetType matches the class that Init created, so a new kind of light
// needs a case both here and there.
void LightComponent::LightDeleter::operator()(Light* doomed) const
{
    switch (doomed->GetType())
    {
        case LightType::Point:
            delete static_cast<PointLight*>(doomed);
            break;
        case LightType::Spot:
            delete static_cast<SpotLight*>(doomed);
            break;
        case LightType::Directional:
            delete static_cast<DirectionalLight*>(doomed);
            break;
    }
}

LightComponent::LightComponent(Actor* owner) : Component(owner) {}

LightComponent::~LightComponent() = default;

CommonUtilities::Matrix4x4<float> LightComponent::PerspectiveShadowProjection(float fovDegrees, float range)
{
    // The far plane lies at twice the range: a range of 500 gives depths from 1 to 1000. The two
    // equal sides give an aspect ratio of 1.
    return PerspectiveProjection::BuildMatrix(fovDegrees, 1.0f, 2.0f * range, ShadowMapSide, ShadowMapSide);
}

CommonUtilities::Matrix4x4<float> LightComponent::DirectionalShadowProjection()
{
    CommonUtilities::Matrix4x4<float> m;
    m(0, 0) = 1.0f / OrthographicHalfSize;
    m(1, 1) = 1.0f / OrthographicHalfSize;
    // Maps depth 0.1 to 0 and depth 15000 to 1, together with the offset in the last row; x and y
    // of 4096 become 1.
    m(2, 2) = 1.0f / (OrthographicFar - OrthographicNear);
    m(3, 2) = -OrthographicNear / (OrthographicFar - OrthographicNear);
    m(3, 3) = 1.0f;
    return m;
}

void LightComponent::Init(const ComponentRecord& record)
{
    // Copied before the record's type is checked, so a record that is not a light still sets the
    // transform.
    transform = record.transform;
    const auto* lightRecord = dynamic_cast<const LightComponentRecord*>(&record);
    if (lightRecord == nullptr)
    {
        return;
    }
    const CommonUtilities::Vector3<float> colour{lightRecord->color[0], lightRecord->color[1],
                                                 lightRecord->color[2]};
    const float intensity = lightRecord->intensity;
    const float range = lightRecord->attenuationRadius;
    switch (record.kind)
    {
        case PointLightKind:
            // The old light goes before the new one is built, so their shadow maps never exist
            // side by side.
            light.reset();
            light.reset(new PointLight(intensity, colour, PerspectiveShadowProjection(90.0f, range), range));
            break;
        case SpotLightKind:
            light.reset();
            // The cone angle is measured from the axis, so the projection needs twice that: 30
            // degrees gives a 60 degree view.
            light.reset(new SpotLight(intensity, colour,
                                      PerspectiveShadowProjection(2.0f * lightRecord->outerConeAngle, range),
                                      range, lightRecord->innerConeAngle, lightRecord->outerConeAngle));
            break;
        case DirectionalLightKind:
            light.reset();
            light.reset(new DirectionalLight(intensity, colour, DirectionalShadowProjection()));
            break;
        default:
            break;
    }
}

void LightComponent::SetFollowActor(Actor* target, float distance)
{
    // The target is not owned; it must stay alive until following is stopped with null or another
    // target is set.
    followTarget = target;
    following = target != nullptr;
    if (following)
    {
        const CommonUtilities::Matrix4x4<float>& current =
            light != nullptr ? light->GetTransform() : transform;
        // Computed once, so later turns of the light do not swing it around the target. Forward
        // (0, 0, 1) with distance 100 gives the offset (0, 0, -100).
        followOffset = -current.GetForward().GetNormalized() * distance;
    }
}

Light* LightComponent::UpdateLight()
{
    if (light == nullptr)
    {
        return nullptr;
    }
    // A copy, so that following moves the light without moving the owner. Rotation still comes
    // from the owner, as only the position is replaced.
    CommonUtilities::Matrix4x4<float> placed = owner->transform;
    if (following)
    {
        placed.SetPosition(followTarget->transform.GetPosition() + followOffset);
    }
    light->SetTransform(placed, owner->scale);
    return light.get();
}
