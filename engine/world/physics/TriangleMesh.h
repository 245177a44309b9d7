#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math/Vector3.h"

class btTriangleIndexVertexArray;
class btBvhTriangleMeshShape;

namespace Kiv
{
// A cooked triangle mesh with its bounding-volume tree. Shared by reference between the geometry cache
// and every body that uses it (each body scales it with a shape of its own).
class TriangleMesh
{
public:
    TriangleMesh(std::vector<CommonUtilities::Vector3<float>> vertices, std::vector<std::uint32_t> indices);
    ~TriangleMesh();
    TriangleMesh(const TriangleMesh&) = delete;
    TriangleMesh& operator=(const TriangleMesh&) = delete;

    btBvhTriangleMeshShape& GetShape() const { return *shape; }
    std::size_t GetTriangleCount() const { return indices.size() / 3; }

private:
    std::vector<CommonUtilities::Vector3<float>> vertices;
    std::vector<std::uint32_t> indices;
    std::unique_ptr<btTriangleIndexVertexArray> arrays;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
};
}  // namespace Kiv
