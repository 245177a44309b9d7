#pragma once
#include <memory>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"
#include "engine/world/Component.h"

class Light;

// Turns a level's light record (point, spot or directional) into a renderer light with the projection its
// shadow map is rendered with, and keeps the light's transform in step with the actor, or with another
// actor that it follows at a fixed offset.
class LightComponent : public Component
{
public:
    explicit LightComponent(Actor* owner);
    // Destroys the light with its shadow map.
    ~LightComponent() override;

    // Copies the record's transform and creates the light of the record's kind, replacing any earlier one;
    // a record of another kind leaves the component without a light.
    void Init(const ComponentRecord& record) override;
    // Null stops following; else the light follows the target at -distance along its own forward axis.
    void SetFollowActor(Actor* target, float distance);
    // The light with the owner's transform and scale (the target's position plus the offset while
    // following); null, doing nothing, without a light.
    Light* UpdateLight();

    Light* GetLight() const { return light.get(); }
    const CommonUtilities::Matrix4x4<float>& GetTransform() const { return transform; }
    bool IsFollowing() const { return following; }
    const CommonUtilities::Vector3<float>& GetFollowOffset() const { return followOffset; }

    // The shadow projections of the light kinds: a perspective for point lights (90 degrees) and spot lights
    // (twice the outer cone angle) over 2048 x 2048 from 1 to twice the range; an orthographic one 8192 wide
    // and high from 0.1 to 15000 for directional lights.
    static CommonUtilities::Matrix4x4<float> PerspectiveShadowProjection(float fovDegrees, float range);
    static CommonUtilities::Matrix4x4<float> DirectionalShadowProjection();

private:
    // Lights are destroyed as the kind they were made as.
    struct LightDeleter
    {
        void operator()(Light* doomed) const;
    };

    CommonUtilities::Matrix4x4<float> transform;
    bool following = false;
    Actor* followTarget = nullptr;
    CommonUtilities::Vector3<float> followOffset;
    std::unique_ptr<Light, LightDeleter> light;
};
