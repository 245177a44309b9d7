/*
 * Caches cooked collision meshes by mesh name. Hulls and triangle meshes share one map, so a name
 * holds a single kind, whichever was cooked first, until Clear. The Mesh overloads copy out the
 * vertex positions on a miss and call the span overloads, which cook through the registered
 * PhysicsInterface and store the result.
 */
#include "engine/world/physics/GeometryLibrary.h"

#include <vector>

#include "engine/core/ServiceRegistry.h"
#include "engine/render/Mesh.h"
#include "engine/world/physics/ConvexMesh.h"
#include "engine/world/physics/PhysicsInterface.h"
#include "engine/world/physics/TriangleMesh.h"

namespace Kiv
{
namespace
{
std::vector<CommonUtilities::Vector3<float>> Positions(const Mesh& mesh)
{
    std::vector<CommonUtilities::Vector3<float>> positions;
    positions.reserve(mesh.vertices.size());
    for (const MeshVertex& vertex : mesh.vertices)
    {
        positions.push_back({vertex.position[0], vertex.position[1], vertex.position[2]});
    }
    return positions;
}
}  // namespace

GeometryLibrary::GeometryLibrary()
{
    entries.max_load_factor(1.0f);
    entries.reserve(8);
}

GeometryLibrary::~GeometryLibrary() = default;

std::shared_ptr<const ConvexMesh> GeometryLibrary::GetConvexMesh(
    const std::string& meshName, std::span<const CommonUtilities::Vector3<float>> positions)
{
    // The name alone decides: on a hit the given positions are not compared with those that were
    // cooked.
    if (const auto it = entries.find(meshName); it != entries.end())
    {
        // A name already cached as a triangle mesh gives null here and is not cooked again as a
        // hull.
        return it->second.isConvex ? it->second.convex : nullptr;
    }
    PhysicsInterface* physics = ServiceRegistry::Get<PhysicsInterface>();
    if (physics == nullptr)
    {
        return nullptr;
    }
    std::shared_ptr<const ConvexMesh> mesh = physics->CookConvexMesh(positions);
    // A failed cook is not stored, so the next request for that name tries again.
    if (mesh != nullptr)
    {
        entries.emplace(meshName, Entry{mesh, nullptr, true});
    }
    return mesh;
}

std::shared_ptr<const TriangleMesh> GeometryLibrary::GetTriangleMesh(
    const std::string& meshName, std::span<const CommonUtilities::Vector3<float>> positions,
    std::span<const std::uint32_t> indices)
{
    if (const auto it = entries.find(meshName); it != entries.end())
    {
        return it->second.isConvex ? nullptr : it->second.triangles;
    }
    PhysicsInterface* physics = ServiceRegistry::Get<PhysicsInterface>();
    if (physics == nullptr)
    {
        return nullptr;
    }
    std::shared_ptr<const TriangleMesh> mesh = physics->CookTriangleMesh(positions, indices);
    if (mesh != nullptr)
    {
        entries.emplace(meshName, Entry{nullptr, mesh, false});
    }
    return mesh;
}

std::shared_ptr<const ConvexMesh> GeometryLibrary::GetConvexMesh(const Mesh& mesh)
{
    // Looking up first spares a cached mesh the copy of its positions.
    if (const auto it = entries.find(mesh.name); it != entries.end())
    {
        return it->second.isConvex ? it->second.convex : nullptr;
    }
    return GetConvexMesh(mesh.name, Positions(mesh));
}

std::shared_ptr<const TriangleMesh> GeometryLibrary::GetTriangleMesh(const Mesh& mesh)
{
    if (const auto it = entries.find(mesh.name); it != entries.end())
    {
        return it->second.isConvex ? nullptr : it->second.triangles;
    }
    return GetTriangleMesh(mesh.name, Positions(mesh), mesh.indices);
}

void GeometryLibrary::Clear()
{
    // Drops only the cache's own references; meshes still held elsewhere live on, and a later
    // request cooks a new one.
    entries.clear();
}
}  // namespace Kiv
