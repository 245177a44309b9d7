#pragma once
#include <cstdint>

// One draw range of a mesh; MaterialIndex selects the entry of the owner's material list.
struct Submesh
{
    std::uint32_t VertexOffset = 0;
    std::uint32_t IndexOffset = 0;
    std::uint32_t VertexCount = 0;
    std::uint32_t IndexCount = 0;
    std::int32_t MaterialIndex = 0;
};

static_assert(sizeof(Submesh) == 20, "Submesh is a 20-byte record");
