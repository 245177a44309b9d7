#pragma once
#include <cstdint>

// One vertex of a mesh, a text glyph or a screen quad, uploaded byte for byte. The field order matches
// the first eight rows of MeshInputLayout.
struct MeshVertex
{
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float normal[3] = {0.0f, 0.0f, 0.0f};
    float tangent[3] = {0.0f, 0.0f, 0.0f};
    std::uint32_t boneIds[4] = {0, 0, 0, 0};
    float skinWeights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float uv0[2] = {0.0f, 0.0f};
    float uv1[2] = {0.0f, 0.0f};
};

static_assert(sizeof(MeshVertex) == 104, "MeshVertex is uploaded byte for byte as 104 bytes");
