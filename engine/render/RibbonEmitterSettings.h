#pragma once
#include <bit>
#include <cstdint>

#include "engine/render/EmitterSettings.h"

// A ribbon's settings: the emitter settings and the ribbon's own values.
class RibbonEmitterSettings : public EmitterSettings
{
public:
    // One sixtieth of a second as the file format writes its default (0x3C888889).
    static constexpr float DefaultTimeStep = std::bit_cast<float>(0x3C888889u);

    RibbonEmitterSettings() = default;
    explicit RibbonEmitterSettings(const EmitterSettings& base) : EmitterSettings(base) {}

    float width = 1.0f;          // ribbon width written into each point
    float distanceStep = 0.05f;  // distance between points laid while moving; 0 or less: laid by time
    float timeStep = DefaultTimeStep;
    float uvTiling = 1.0f;
    std::int32_t uvMode = 0;
    float taperByLifetime = 0.0f;    // width reduction toward the oldest point
    std::int32_t fadeDirection = 0;  // 1 reverses the colour look-up along the ribbon
};
