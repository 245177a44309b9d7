/*
 * A mesh is filled from lists the caller has built: Init measures their bounding box, then
 * InitWithBounds takes the lists over and counts the distinct material indices. The box has to be
 * measured before the handover, which empties the caller's lists.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

void Mesh::Init(const std::string& meshName, std::vector<Submesh>& meshSubmeshes,
                std::vector<MeshVertex>& meshVertices, std::vector<std::uint32_t>& meshIndices)
{
    Bounds computed;
    if (!meshVertices.empty())
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            // Starting from the first vertex rather than zero keeps the origin out of the box: x
            // values from 5 to 8 give 5 to 8, not 0 to 8.
            computed.min[axis] = meshVertices.front().position[axis];
            computed.max[axis] = meshVertices.front().position[axis];
        }
        for (const MeshVertex& v : meshVertices)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                computed.min[axis] = std::min(computed.min[axis], v.position[axis]);
                computed.max[axis] = std::max(computed.max[axis], v.position[axis]);
            }
        }
    }
    InitWithBounds(meshName, meshSubmeshes, meshVertices, meshIndices, computed);
}

void Mesh::InitWithBounds(const std::string& meshName, std::vector<Submesh>& meshSubmeshes,
                          std::vector<MeshVertex>& meshVertices, std::vector<std::uint32_t>& meshIndices,
                          const Bounds& meshBounds)
{
    name = meshName;
    submeshes = std::exchange(meshSubmeshes, {});
    vertices = std::exchange(meshVertices, {});
    indices = std::exchange(meshIndices, {});
    // Submeshes with indices 0, 0 and 2 count as two slots, so the count is no upper limit for
    // MaterialIndex.
    std::unordered_set<std::int32_t> slots;
    for (const Submesh& submesh : submeshes)
    {
        slots.insert(submesh.MaterialIndex);
    }
    materialSlotCount = slots.size();
    bounds = meshBounds;
}
