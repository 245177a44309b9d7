#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/math/Curve.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/math/Vector4.h"

class Material;

// The parameters of one emitter, as a particle-system file gives them (each key is the field's name). The
// default constructor sets every default; a copy copies every field with the curves' keys and shares the
// material.
class EmitterSettings
{
public:
    EmitterSettings();
    EmitterSettings(const EmitterSettings&) = default;
    EmitterSettings& operator=(const EmitterSettings&) = default;
    virtual ~EmitterSettings();

    std::string name = "Emitter";
    CommonUtilities::Vector4<float> localPosition;
    std::uint8_t emitterType = 0;  // 1 particle emitter, 2 ribbon emitter; other values build nothing
    // Particle limit (a ribbon's upper limit of ring points).
    std::uint32_t maxParticles = 1000;
    float spawnRate = 10.0f;  // particles (ribbon: points) per second
    bool looping = true;
    float duration = 0.0f;  // seconds of spawning when not looping; 0 or less: no limit
    // Particles spawned at once whenever the vertex buffer is (re)created.
    std::uint32_t startBurstCount = 0;
    bool inWorldSpace = false;
    std::uint8_t shape = 0;  // 0 point, 1 box, 2 sphere; other values act as a point
    CommonUtilities::Vector3<float> emitterExtents{1.0f, 1.0f, 1.0f};  // half sizes of the box
    float sphereRadius = 0.5f;
    CommonUtilities::Vector2<float> lifetimeRange{1.0f, 2.0f};  // seconds: minimum, maximum
    CommonUtilities::Vector2<float> startSpeedRange{0.0f, 1.0f};
    CommonUtilities::Vector2<float> startSizeRange{1.0f, 1.0f};
    CommonUtilities::Vector2<float> startAngleRange{0.0f, 0.0f};  // radians
    CommonUtilities::Vector4<float> startColor{1.0f, 1.0f, 1.0f, 1.0f};
    float gravityScale = 1.0f;  // times the particle gravity -9.82
    float drag = 0.0f;          // velocity damping per second
    bool useLocalSpace = false;
    bool alignToVelocity = false;
    // By normalised age (particles) or by place along the ribbon (ribbons).
    CommonUtilities::Curve<CommonUtilities::Vector2<float>> sizeOverLife;
    CommonUtilities::Curve<float> angleOverLife;
    CommonUtilities::Curve<CommonUtilities::Vector4<float>> colorOverLife;
    std::shared_ptr<Material> material;
    std::string materialName;
};
