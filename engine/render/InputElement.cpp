/*
 * Holds the vertex layouts as compact rows and expands them into the GPU layer's element
 * descriptions, choosing slot, class and step rate from the per-instance flag.
 */
#include "engine/render/InputElement.h"

const std::array<InputElement, 12> MeshInputLayout = {{
    {"POSITION", 0, 2, false},
    {"COLOR", 0, 2, false},
    {"NORMAL", 0, 6, false},
    {"TANGENT", 0, 6, false},
    {"BONEIDS", 0, 3, false},
    {"SKINWEIGHTS", 0, 2, false},
    {"TEXCOORD", 0, 16, false},
    {"TEXCOORD", 1, 16, false},
    {"INSTANCEXF", 0, 2, true},
    {"INSTANCEXF", 1, 2, true},
    {"INSTANCEXF", 2, 2, true},
    {"INSTANCEXF", 3, 2, true},
}};

// Row order fixes the offsets, so it must follow the particle vertex. The formats take 16 + 16 +
// 12 + 4 + 4 + 8 + 16 + 16 = 92 bytes.
const std::array<InputElement, 8> ParticleInputLayout = {{
    {"POSITION", 0, 2, false},
    {"COLOR", 0, 2, false},
    {"VELOCITY", 0, 6, false},
    {"LIFETIME", 0, 41, false},
    {"ANGLE", 0, 41, false},
    {"SIZE", 0, 16, false},
    {"CHANNELMASK", 0, 2, false},
    {"CUSTOM", 0, 2, false},
}};

std::vector<Kiv::Gpu::InputElementDesc> ToGpuInputElements(const InputElement* rows, std::size_t count)
{
    std::vector<Kiv::Gpu::InputElementDesc> out(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        Kiv::Gpu::InputElementDesc& e = out[i];
        e.semanticName = rows[i].semanticName;
        e.semanticIndex = static_cast<std::uint32_t>(rows[i].semanticIndex);
        e.format = static_cast<Kiv::Gpu::Format>(rows[i].format);
        // No offset is stored in the rows: each element starts where the previous one of its slot
        // ends, so inserting or reordering a row moves those after it.
        e.alignedByteOffset = Kiv::Gpu::AppendAligned;
        if (rows[i].perInstance)
        {
            e.inputSlot = 1;
            e.inputSlotClass = Kiv::Gpu::InputClassification::PerInstance;
            e.instanceDataStepRate = 1;
        }
        else
        {
            e.inputSlot = 0;
            e.inputSlotClass = Kiv::Gpu::InputClassification::PerVertex;
            e.instanceDataStepRate = 0;
        }
    }
    return out;
}
