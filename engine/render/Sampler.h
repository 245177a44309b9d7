#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/gpu/States.h"

// How a sampler reads: Direct3D 11 filter, address mode (the same for U, V and W), comparison function
// and border colour, by their Direct3D numbers.
struct SamplerDesc
{
    std::string name;
    std::uint8_t filter = 21;         // MIN_MAG_MIP_LINEAR
    std::uint8_t addressMode = 1;     // WRAP
    std::uint8_t comparisonFunc = 1;  // NEVER
    float borderColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// A sampler state with a copy of the description it was made from.
struct Sampler
{
    std::shared_ptr<Kiv::Gpu::Sampler> state;
    SamplerDesc desc;
};
