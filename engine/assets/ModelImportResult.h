#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/ImportedSkeleton.h"
#include "engine/assets/ImportedVertex.h"

struct ImportedMeshPart
{
    std::vector<ImportedVertex> vertices;
    std::vector<std::uint32_t> indices;  // three per triangle, into this part's vertices
    std::int32_t materialIndex = 0;
    std::string name;
    ImportedBounds bounds;
};

struct ImportedTextureRef
{
    std::string textureName;  // the relative file name after its last backslash
    std::string fileName;
    std::string relativeFileName;
};

// A material's name and its texture channels, in this order: emissive, ambient, diffuse, specular,
// shininess, bump, normal map, transparent colour, reflection, displacement colour, vector displacement.
struct ImportedMaterial
{
    enum Channel
    {
        Emissive,
        Ambient,
        Diffuse,
        Specular,
        Shininess,
        Bump,
        NormalMap,
        TransparentColor,
        Reflection,
        DisplacementColor,
        VectorDisplacementColor,
        ChannelCount
    };

    std::string name;
    std::array<ImportedTextureRef, ChannelCount> textures;
};

struct ImportedLodLevel
{
    std::int32_t levelIndex = 0;
    float threshold = 0.0f;
    std::vector<ImportedMeshPart> parts;
};

struct ImportedLodGroup
{
    std::vector<ImportedLodLevel> levels;
};

struct ModelImportResult
{
    std::uint8_t sourceUpAxis = 0;
    std::uint8_t sourceUnit = 0;
    ImportedSkeleton skeleton;
    std::vector<ImportedMeshPart> parts;
    std::vector<ImportedMaterial> materials;
    std::vector<ImportedLodGroup> lodGroups;
    std::string sourcePath;
    std::uint64_t vertexCount = 0;
    std::uint64_t indexCount = 0;
    ImportedBounds bounds;
    std::array<float, 6> boundsCorners{};  // minimum x, y, z, then maximum x, y, z
};
