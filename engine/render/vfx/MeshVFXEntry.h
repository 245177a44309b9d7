#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math/Matrix4x4.h"

class Material;
class Mesh;

namespace Kiv
{
// One mesh group of an effect: a mesh with its materials and render keys, placed by its local transform,
// shown while the effect's clock is inside its window (from the starting offset, for the play time).
struct MeshVFXEntry
{
    std::int32_t id = 0;  // from the counter shared with ParticleEntry
    std::shared_ptr<Mesh> mesh;
    std::vector<std::shared_ptr<Material>> materials;
    std::vector<std::uint64_t> renderKeys;  // one per submesh
    std::uint16_t renderFlags = 0;          // OR of the materials' render flags
    CommonUtilities::Matrix4x4<float> localTransform;
    float startingOffset = 0.0f;
    float playTime = 1.0f;
    float progress = 0.0f;  // 0 to 1 through the window
    bool visible = false;
};
}  // namespace Kiv
