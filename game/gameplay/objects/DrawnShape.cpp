/*
 * Gathers the world-space points and triangles of actors into one shape. Each added point also
 * updates the box and the running sums, so Across can work out the spread without going over the
 * points again. Several actors can be added one after another.
 */
#include "game/gameplay/objects/DrawnShape.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Mesh.h"
#include "engine/render/MeshVertex.h"
#include "engine/world/Actor.h"
#include "engine/world/components/MeshComponent.h"

void DrawnShape::Add(Actor& actor)
{
    const auto* component = actor.GetComponent<MeshComponent>();
    const Mesh* mesh = component != nullptr ? component->GetMesh().get() : nullptr;
    if (mesh == nullptr || mesh->vertices.empty())
    {
        Add(actor.transform.GetPosition());
        return;
    }
    // Points of earlier actors come first, so this mesh's indices are shifted by their number:
    // with 8 points already held, index 2 becomes 10.
    const auto first = static_cast<std::uint32_t>(points.size());
    for (const MeshVertex& vertex : mesh->vertices)
    {
        Add(actor.transform.TransformPoint({vertex.position[0], vertex.position[1], vertex.position[2]}));
    }
    // Each submesh's triangles, as the renderer draws them (indices already count from the mesh's first
    // vertex); an index past the vertices draws nothing.
    const std::size_t vertexCount = mesh->vertices.size();
    for (const Submesh& submesh : mesh->submeshes)
    {
        // Widened before adding so that the sum cannot wrap, and cut to the indices that exist.
        // The loop leaves out an incomplete last triangle.
        const std::size_t end = std::min<std::size_t>(
            mesh->indices.size(), static_cast<std::size_t>(submesh.IndexOffset) + submesh.IndexCount);
        for (std::size_t i = submesh.IndexOffset; i + 3 <= end; i += 3)
        {
            const std::uint32_t a = mesh->indices[i];
            const std::uint32_t b = mesh->indices[i + 1];
            const std::uint32_t c = mesh->indices[i + 2];
            if (a < vertexCount && b < vertexCount && c < vertexCount)
            {
                triangles.push_back({first + a, first + b, first + c});
            }
        }
    }
}

// Needs at least one point, as it divides by their number. The sums become variances and a
// covariance: with xx = 9, zz = 1 and xz = 0 the angle is 0, and the result is (0, 0, 1), square
// to the long x direction.
DrawnShape::Vec3 DrawnShape::Across() const
{
    const auto n = static_cast<double>(points.size());
    const double xx = sumXX / n - (sumX / n) * (sumX / n);
    const double zz = sumZZ / n - (sumZ / n) * (sumZ / n);
    const double xz = sumXZ / n - (sumX / n) * (sumZ / n);
    // The principal axis of the spread (the eigenvector of the larger eigenvalue) lies at this angle.
    const double along = 0.5 * std::atan2(2.0 * xz, xx - zz);
    return {static_cast<float>(-std::sin(along)), 0.0f, static_cast<float>(std::cos(along))};
}

void DrawnShape::Add(const Vec3& p)
{
    // The first point sets both corners, so the box never takes in their initial values. This
    // relies on the point being stored only afterwards.
    lowest =
        points.empty() ? p : Vec3{std::min(lowest.x, p.x), std::min(lowest.y, p.y), std::min(lowest.z, p.z)};
    highest = points.empty()
                  ? p
                  : Vec3{std::max(highest.x, p.x), std::max(highest.y, p.y), std::max(highest.z, p.z)};
    points.push_back(p);
    sumX += p.x;
    sumZ += p.z;
    // Widened before the multiplication, so the products keep double precision for positions far
    // from the origin.
    sumXX += static_cast<double>(p.x) * p.x;
    sumXZ += static_cast<double>(p.x) * p.z;
    sumZZ += static_cast<double>(p.z) * p.z;
}
