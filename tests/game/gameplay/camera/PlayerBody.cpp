/*
 * Turns the player's mesh into a set of pieces bounded by planes and measures how far a point is
 * from them. The constructor welds nearby vertices, groups triangles that share corners into
 * pieces, and gives each triangle with area an outward plane. Clearance brings a world point into
 * the model's frame and tests it against those planes; Place goes the other way, from model to
 * world. If the import fails, no pieces or corners are stored and Clearance returns the largest
 * float.
 */
#include "tests/game/gameplay/camera/PlayerBody.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <numeric>
#include <tuple>

#include "engine/assets/ModelImporter.h"

namespace GameTest
{
namespace
{
using Vec3 = PlayerBody::Vec3;
// Positions closer than this (model units) are one corner of a piece.
constexpr float Weld = 0.01f;

Vec3 Position(const ImportedVertex& vertex)
{
    return {vertex.position[0], vertex.position[1], vertex.position[2]};
}

using Key = std::tuple<std::int64_t, std::int64_t, std::int64_t>;

// Rounds to a whole number of Weld steps on each axis, so that nearly equal floats compare equal
// as map keys: 1.234 and 1.2341 both give 123.
Key KeyOf(const Vec3& p)
{
    return {std::llround(p.x / Weld), std::llround(p.y / Weld), std::llround(p.z / Weld)};
}

// Finds the corner that stands for i's piece, shortening the path on the way. With 3 -> 2 -> 1 ->
// 0, a call for 3 links 3 to 1, moves to 1 and returns 0.
int Root(std::vector<int>& parent, int i)
{
    while (parent[static_cast<std::size_t>(i)] != i)
    {
        parent[static_cast<std::size_t>(i)] =
            parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])];
        i = parent[static_cast<std::size_t>(i)];
    }
    return i;
}

}  // namespace

PlayerBody::PlayerBody()
{
    ModelImportResult model;
    const std::filesystem::path file = std::filesystem::path(KIV_ASSET_DIR) / "Meshes/SK_Player.fbx";
    if (ModelImporter::ImportMesh(file, model, false, false).status != ModelImportStatus::Success)
    {
        return;
    }
    // Every corner position once; triangles join the corners they use into pieces.
    std::map<Key, int> corners;
    std::vector<Vec3> cornerPositions;
    struct Triangle
    {
        int corner[3];
        Vec3 p[3];
    };
    std::vector<Triangle> triangles;
    for (const ImportedMeshPart& part : model.parts)
    {
        for (std::size_t i = 0; i + 2 < part.indices.size(); i += 3)
        {
            Triangle t{};
            for (int k = 0; k < 3; ++k)
            {
                t.p[k] = Position(part.vertices[part.indices[i + static_cast<std::size_t>(k)]]);
                // The list's size is the index the next new corner gets, so the push below must
                // follow each insertion to keep map and list in step.
                const auto [it, added] =
                    corners.try_emplace(KeyOf(t.p[k]), static_cast<int>(cornerPositions.size()));
                if (added)
                {
                    cornerPositions.push_back(t.p[k]);
                }
                t.corner[k] = it->second;
            }
            triangles.push_back(t);
        }
    }
    std::vector<int> parent(cornerPositions.size());
    std::iota(parent.begin(), parent.end(), 0);
    for (const Triangle& t : triangles)
    {
        for (int k = 1; k < 3; ++k)
        {
            // Hangs the other corner's root under the first corner's. If they are already joined,
            // the root points to itself and nothing changes.
            parent[static_cast<std::size_t>(Root(parent, t.corner[k]))] = Root(parent, t.corner[0]);
        }
    }
    std::map<int, std::vector<const Triangle*>> pieceTriangles;
    for (const Triangle& t : triangles)
    {
        // Grouping waits until the joins are done, since roots change before that. The pointers
        // stay valid because `triangles` no longer grows.
        pieceTriangles[Root(parent, t.corner[0])].push_back(&t);
    }

    for (const auto& [root, pieceTris] : pieceTriangles)
    {
        Vec3 centre;
        for (const Triangle* t : pieceTris)
        {
            centre += (t->p[0] + t->p[1] + t->p[2]) * (1.0f / 3.0f);
        }
        centre = centre * (1.0f / static_cast<float>(pieceTris.size()));
        std::vector<Plane> planes;
        for (const Triangle* t : pieceTris)
        {
            Vec3 normal = (t->p[1] - t->p[0]).Cross(t->p[2] - t->p[0]);
            const float length = normal.Length();
            // A triangle without area has no direction to normalise, so it gives no plane.
            if (length <= 1e-6f)
            {
                continue;
            }
            normal = normal * (1.0f / length);
            // Turns the normal away from the piece's centre, whatever the winding. This relies on
            // the piece being convex, with its centre behind each face.
            if (normal.Dot(centre - t->p[0]) > 0.0f)
            {
                normal = -normal;
            }
            planes.push_back({normal, normal.Dot(t->p[0])});
        }
        myPieces.push_back(std::move(planes));
    }
    myCorners = std::move(cornerPositions);
}

PlayerBody::Vec3 PlayerBody::Place(const CommonUtilities::Matrix4x4<float>& m, const Vec3& p)
{
    return m.GetRight() * p.x + m.GetUp() * p.y + m.GetForward() * p.z + m.GetPosition();
}

// Negative inside a piece, positive outside them all. Off an edge or corner it can fall short of
// the true distance: with faces at x = 1 and y = 1, the point (4, 5) gives 4, not 5.
float PlayerBody::Clearance(const CommonUtilities::Matrix4x4<float>& placement, const Vec3& point) const
{
    // The point in the model's frame: the placement is a rotation and a translation.
    const Vec3 relative = point - placement.GetPosition();
    // Dividing by the squared length undoes Place even for a scaled axis: 6 along an axis of
    // length 2 gives 12 / 4 = 3.
    const auto along = [&relative](const Vec3& axis) { return relative.Dot(axis) / axis.LengthSqr(); };
    const Vec3 local{along(placement.GetRight()), along(placement.GetUp()), along(placement.GetForward())};
    float least = std::numeric_limits<float>::max();
    for (const std::vector<Plane>& piece : myPieces)
    {
        float outside = -std::numeric_limits<float>::max();
        for (const Plane& plane : piece)
        {
            // A point is inside a piece when it is behind all its planes, so the largest distance
            // decides; across pieces the smallest one does.
            outside = std::max(outside, plane.normal.Dot(local) - plane.offset);
        }
        least = std::min(least, outside);
    }
    return least;
}
}  // namespace GameTest
