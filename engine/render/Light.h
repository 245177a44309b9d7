#pragma once
#include <cstdint>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"
#include "engine/render/LightData.h"
#include "engine/render/Texture.h"

enum class LightType : std::uint8_t
{
    Directional = 0,
    Point = 1,
    Spot = 2,
};

// A light of the renderer with its shadow map. Made by its light component (on the level-loading thread),
// moved with its actor through SetTransform, and read by the frame, which renders its shadow map, gives it
// a shadow index and packs its LightData into the "Light Buffer".
//
// The destructor is not virtual: the owner destroys a light as the kind it created, which the protected
// destructor enforces.
class Light
{
public:
    Light(const Light&) = delete;
    Light& operator=(const Light&) = delete;

    // Colour, intensity, position, type, shadow index and casts-shadow flag, the shadow matrix
    // V x P x B (the rigid inverse of the transform, the shadow projection and the texture-space matrix),
    // and what the kind adds (direction, angles, range). Fills `out` and returns it.
    virtual LightData& GetLightData(LightData& out) const;

    // Copies the actor's transform and scale.
    void SetTransform(const CommonUtilities::Matrix4x4<float>& transform,
                      const CommonUtilities::Vector3<float>& scale);
    const CommonUtilities::Matrix4x4<float>& GetTransform() const { return transform; }
    const CommonUtilities::Vector3<float>& GetScale() const { return scale; }
    const CommonUtilities::Matrix4x4<float>& GetProjection() const { return projection; }
    LightType GetType() const { return type; }
    bool CastsShadow() const { return castsShadow; }
    void SetCastsShadow(bool casts) { castsShadow = casts; }
    float GetIntensity() const { return intensity; }
    const CommonUtilities::Vector3<float>& GetColour() const { return colour; }

    // The light's place in the renderer's list of shadow maps of its kind, written while the frame renders
    // shadows (point and spot lights).
    std::uint32_t GetShadowIndex() const { return shadowIndex; }
    void SetShadowIndex(std::uint32_t index) { shadowIndex = index; }
    // The light's shadow map, made the first time it is asked for: a cube for a point light (side 2048),
    // else a plain map (side 1024 for a directional light, 2048 for a spot light). Lights that never cast
    // a shadow never pay for one; a cube of that side alone is 100 MB the software rasteriser would
    // otherwise fill at level load. The const form gives the map as it is, empty until then.
    Texture& GetShadowMap();
    const Texture& GetShadowMap() const { return shadowMap; }

    // Maps shadow clip space to texture space: rows (0.5, 0, 0, 0), (0, -0.5, 0, 0), (0, 0, 1, 0),
    // (0.5, 0.5, 0, 1).
    static constexpr CommonUtilities::Matrix4x4<float> TextureSpace{
        std::array<float, 16>{0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1}};

protected:
    Light(float intensity, const CommonUtilities::Vector3<float>& colour,
          const CommonUtilities::Matrix4x4<float>& projection, LightType type);
    ~Light() = default;

    // The forward row normalised; a zero row gives a zero direction.
    void WriteDirection(LightData& out) const;

private:
    bool castsShadow = true;
    bool shadowMapMade = false;
    Texture shadowMap;
    CommonUtilities::Matrix4x4<float> transform;
    CommonUtilities::Vector3<float> scale;
    CommonUtilities::Matrix4x4<float> projection;
    LightType type;
    float intensity;
    CommonUtilities::Vector3<float> colour;
    std::uint32_t shadowIndex = 0;
};
