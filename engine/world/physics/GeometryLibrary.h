#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>

#include "engine/core/math/Vector3.h"

class Mesh;

namespace Kiv
{
class ConvexMesh;
class TriangleMesh;

// Cooked meshes by mesh name, each cached as convex or as a triangle mesh. Entries are shared: bodies
// keep their own reference, so Clear never frees a mesh a body (of any stored scene) still uses.
class GeometryLibrary
{
public:
    GeometryLibrary();
    ~GeometryLibrary();

    // The cached hull; null when the name is cached as a triangle mesh. No entry: cooks through the
    // registered physics service and caches a success (a failure is cooked again next time).
    std::shared_ptr<const ConvexMesh> GetConvexMesh(
        const std::string& meshName, std::span<const CommonUtilities::Vector3<float>> positions);
    // The cached triangle mesh; null when the name is cached as convex. No entry: cooks as above.
    std::shared_ptr<const TriangleMesh> GetTriangleMesh(
        const std::string& meshName, std::span<const CommonUtilities::Vector3<float>> positions,
        std::span<const std::uint32_t> indices);
    // The same for a mesh of the mesh library, keyed by the mesh's name and cooked from its vertex positions
    // (and, as a triangle mesh, its 32-bit indices).
    std::shared_ptr<const ConvexMesh> GetConvexMesh(const Mesh& mesh);
    std::shared_ptr<const TriangleMesh> GetTriangleMesh(const Mesh& mesh);
    // Drops every cached mesh.
    void Clear();
    std::size_t Size() const { return entries.size(); }

private:
    struct Entry
    {
        std::shared_ptr<const ConvexMesh> convex;
        std::shared_ptr<const TriangleMesh> triangles;
        bool isConvex = false;
    };
    std::unordered_map<std::string, Entry> entries;
};
}  // namespace Kiv
