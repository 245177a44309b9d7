#pragma once
#include <cstdint>

// One vertex as the FBX import hands it out: 45 four-byte values. Values the file does not give are 0.
struct ImportedVertex
{
    float position[4] = {};
    float colours[4][4] = {};  // colour sets 0 to 3: red, green, blue, alpha
    float uvs[4][2] = {};      // UV sets 0 to 3: u, 1 - v
    float normal[3] = {};
    float tangent[3] = {};
    float binormal[3] = {};
    std::uint32_t boneIds[4] = {};  // strongest influence first
    float boneWeights[4] = {};
};
static_assert(sizeof(ImportedVertex) == 45 * 4, "ImportedVertex is 45 four-byte values");

// An axis-aligned box: half extents, then centre.
struct ImportedBounds
{
    float halfExtents[3] = {};
    float centre[3] = {};
};
