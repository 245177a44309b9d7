#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/gpu/GpuTypes.h"

// One row of a vertex input layout. Per-instance rows read the second vertex stream (slot 1) with a step
// rate of 1; the others read slot 0. Offsets follow the previous row of the same slot.
struct InputElement
{
    const char* semanticName = nullptr;
    std::int32_t semanticIndex = 0;
    std::int32_t format = 0;  // DXGI format number
    bool perInstance = false;
};

// The layout of every mesh, text and screen material: MeshVertex, then a 64-byte world matrix per instance.
extern const std::array<InputElement, 12> MeshInputLayout;
// The layout of particle materials (the 92-byte particle vertex).
extern const std::array<InputElement, 8> ParticleInputLayout;

// The GPU layer's description of each row (slot, classification, step rate and appended offsets).
std::vector<Kiv::Gpu::InputElementDesc> ToGpuInputElements(const InputElement* rows, std::size_t count);
