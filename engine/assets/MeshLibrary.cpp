/*
 * Builds the engine's meshes, either from corner tables written out here or from an imported model
 * file, and shares the finished ones by name. A cache lookup comes first, then the set of refused
 * paths, and only then an import, whose success goes into the cache and whose refusal goes into
 * the set. An import joins the model's parts into one vertex list and one index list, with a
 * submesh for each part, and copies joints and sockets into the mesh's skeleton. The built-in
 * shapes skip the importer but end up in the same cache.
 */
#include "engine/assets/MeshLibrary.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include "engine/assets/ModelImporter.h"
#include "engine/assets/RefusedFiles.h"

namespace Kiv
{
namespace
{
struct BuiltinCorner
{
    float position[3];
    float uv[2];
};

// Four corners per face; face f is drawn as (4f, 4f+1, 4f+2) and (4f+2, 4f+3, 4f). An edge of 100 units.
constexpr BuiltinCorner CubeCorners[24] = {
    {{-50, -50, 50}, {0, 1}},  {{50, -50, 50}, {1, 1}},  {{50, 50, 50}, {1, 0}},   {{-50, 50, 50}, {0, 0}},
    {{-50, -50, -50}, {1, 1}}, {{-50, 50, -50}, {1, 0}}, {{50, 50, -50}, {0, 0}},  {{50, -50, -50}, {0, 1}},
    {{-50, 50, 50}, {0, 1}},   {{50, 50, 50}, {1, 1}},   {{50, 50, -50}, {1, 0}},  {{-50, 50, -50}, {0, 0}},
    {{-50, -50, -50}, {0, 0}}, {{50, -50, -50}, {1, 0}}, {{50, -50, 50}, {1, 1}},  {{-50, -50, 50}, {0, 1}},
    {{50, -50, -50}, {0, 1}},  {{50, 50, -50}, {0, 0}},  {{50, 50, 50}, {1, 0}},   {{50, -50, 50}, {1, 1}},
    {{-50, -50, 50}, {1, 1}},  {{-50, 50, 50}, {1, 0}},  {{-50, 50, -50}, {0, 0}}, {{-50, -50, -50}, {0, 1}},
};

// A quad in the X/Z plane with an edge of 2 units, facing up.
constexpr BuiltinCorner PlaneCorners[4] = {
    {{1, 0, -1}, {1, 0}},
    {{-1, 0, -1}, {0, 0}},
    {{-1, 0, 1}, {0, 1}},
    {{1, 0, 1}, {1, 1}},
};

// Sets w to 1 and the colour to white, and leaves normal and tangent to the caller, because one
// corner alone does not tell which way its face points.
MeshVertex BuiltinVertex(const BuiltinCorner& corner)
{
    MeshVertex vertex;
    for (int axis = 0; axis < 3; ++axis)
    {
        vertex.position[axis] = corner.position[axis];
    }
    vertex.position[3] = 1.0f;
    for (float& channel : vertex.colour)
    {
        channel = 1.0f;
    }
    vertex.uv0[0] = corner.uv[0];
    vertex.uv0[1] = corner.uv[1];
    return vertex;
}

// The outward normal and the direction of growing u of one cube face (four corners around the origin's
// box): the normal is the axis the face's centre lies on, the tangent the face edge along which u changes.
void SetFaceFrame(MeshVertex* corners)
{
    float centre[3] = {0.0f, 0.0f, 0.0f};
    for (int c = 0; c < 4; ++c)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            centre[axis] += corners[c].position[axis] * 0.25f;
        }
    }
    int normalAxis = 0;
    for (int axis = 1; axis < 3; ++axis)
    {
        // The strict comparison keeps the earlier axis on a tie. For the cube's first face the
        // centre is (0, 0, 50), so axis 2 wins and the normal becomes +z.
        normalAxis = std::abs(centre[axis]) > std::abs(centre[normalAxis]) ? axis : normalAxis;
    }
    // Corners 0 and 1 share v on some faces and u on others; the edge to the corner that differs in u
    // gives the tangent's axis and sign.
    int tangentAxis = 0;
    float tangentSign = 1.0f;
    for (int c = 1; c < 4; ++c)
    {
        const float du = corners[c].uv0[0] - corners[0].uv0[0];
        // Equal v means the edge runs along u alone; a diagonal would change two position axes and
        // leave the tangent ambiguous.
        if (du != 0.0f && corners[c].uv0[1] == corners[0].uv0[1])
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                const float dp = corners[c].position[axis] - corners[0].position[axis];
                if (dp != 0.0f)
                {
                    tangentAxis = axis;
                    // The tangent points where u grows, not where the position grows. On the
                    // cube's second face u falls from 1 to 0 while x rises from -50 to 50, so the
                    // tangent is -x.
                    tangentSign = (dp > 0.0f) == (du > 0.0f) ? 1.0f : -1.0f;
                }
            }
        }
    }
    for (int c = 0; c < 4; ++c)
    {
        corners[c].normal[normalAxis] = centre[normalAxis] > 0.0f ? 1.0f : -1.0f;
        corners[c].tangent[tangentAxis] = tangentSign;
    }
}

// One submesh over every vertex and index, material slot 0.
std::shared_ptr<Mesh> MakeBuiltin(const std::string& name, std::vector<MeshVertex>& vertices,
                                  std::vector<std::uint32_t>& indices)
{
    std::vector<Submesh> submeshes{Submesh{0, 0, static_cast<std::uint32_t>(vertices.size()),
                                           static_cast<std::uint32_t>(indices.size()), 0}};
    auto mesh = std::make_shared<Mesh>();
    mesh->Init(name, submeshes, vertices, indices);
    return mesh;
}
}  // namespace

MeshLibrary::MeshLibrary() = default;

void MeshLibrary::LoadDefaults()
{
    CreateCube();
    CreatePlane();
    LoadDefaultMaterial();
}

// The path is compared as plain text, so two spellings of one file are imported twice and give two
// separate meshes.
std::shared_ptr<Mesh> MeshLibrary::GetMesh(const std::string& path)
{
    if (const auto found = myMeshes.find(path); found != myMeshes.end())
    {
        return found->second;
    }
    // This check also has the refusal named again, so it belongs after the cache lookup and runs
    // once for each request.
    if (RefusedBefore(myRefusedModels, path))
    {
        return nullptr;
    }
    ModelImportStatus status;
    std::unique_ptr<Mesh> imported = ImportMesh(path, status);
    if (!imported)
    {
        RememberIfRefused(myRefusedModels, path, status);
        return nullptr;
    }
    std::shared_ptr<Mesh> shared(std::move(imported));
    myMeshes.emplace(path, shared);
    return shared;
}

bool MeshLibrary::RefusedBefore(const std::unordered_set<std::string>& refused, const std::string& path)
{
    if (!refused.contains(path))
    {
        return false;
    }
    RefusedFiles::NameAgain(std::filesystem::path(path));
    return true;
}

// Failures other than a refusal are not recorded, so the next request for that path tries the
// import again.
void MeshLibrary::RememberIfRefused(std::unordered_set<std::string>& refused, const std::string& path,
                                    const ModelImportStatus& status)
{
    if (status.FileRefused())
    {
        refused.insert(path);
    }
}

// Drops the status, so a refusal met through this overload is not remembered for GetMesh.
std::unique_ptr<Mesh> MeshLibrary::ImportMesh(const std::string& path)
{
    ModelImportStatus status;
    return ImportMesh(path, status);
}

// The status is written on success and on failure alike; the caller reads it to tell a refusal
// from other failures.
std::unique_ptr<Mesh> MeshLibrary::ImportMesh(const std::string& path, ModelImportStatus& status)
{
    ModelImportResult result;
    status = ModelImporter::ImportMesh(std::filesystem::path(path), result, false, true);
    if (!status.Succeeded())
    {
        return nullptr;
    }

    std::vector<Submesh> submeshes;
    submeshes.reserve(result.parts.size());
    std::uint32_t vertexTotal = 0;
    std::uint32_t indexTotal = 0;
    for (const ImportedMeshPart& part : result.parts)
    {
        const auto vertexCount = static_cast<std::uint32_t>(part.vertices.size());
        const auto indexCount = static_cast<std::uint32_t>(part.indices.size());
        // The running totals before this part are its offsets: parts of 100 and 40 vertices start
        // at vertex 0 and 100.
        submeshes.push_back(Submesh{vertexTotal, indexTotal, vertexCount, indexCount, part.materialIndex});
        vertexTotal += vertexCount;
        indexTotal += indexCount;
    }

    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    vertices.reserve(vertexTotal);
    indices.reserve(indexTotal);
    for (std::size_t p = 0; p < result.parts.size(); ++p)
    {
        const ImportedMeshPart& part = result.parts[p];
        for (const ImportedVertex& vertex : part.vertices)
        {
            vertices.push_back(ConvertVertex(vertex));
        }
        // Part indices count from the part's own first vertex, while the joined list needs
        // positions in the whole vertex list. With an offset of 100, index 5 becomes 105.
        const std::uint32_t offset = submeshes[p].VertexOffset;
        for (const std::uint32_t index : part.indices)
        {
            indices.push_back(index + offset);
        }
    }

    auto mesh = std::make_unique<Mesh>();
    FillSkeleton(result.skeleton, *mesh->GetSkeleton());
    Mesh::Bounds bounds;
    for (int axis = 0; axis < 3; ++axis)
    {
        // The six values hold the minimum corner first and then the maximum, so y is read from
        // entries 1 and 4.
        bounds.min[axis] = result.boundsCorners[static_cast<std::size_t>(axis)];
        bounds.max[axis] = result.boundsCorners[static_cast<std::size_t>(axis) + 3];
    }
    mesh->InitWithBounds(result.sourcePath, submeshes, vertices, indices, bounds);
    return mesh;
}

void MeshLibrary::CreateCube()
{
    std::vector<MeshVertex> vertices;
    vertices.reserve(std::size(CubeCorners));
    for (const BuiltinCorner& corner : CubeCorners)
    {
        vertices.push_back(BuiltinVertex(corner));
    }
    // Each face gets its own normal and tangent: without them the shaders light the cube as if every face
    // pointed nowhere.
    for (std::size_t first = 0; first < vertices.size(); first += 4)
    {
        // Needs four consecutive corners of one face with positions and UVs already set, so the
        // table's order must keep faces whole.
        SetFaceFrame(&vertices[first]);
    }
    std::vector<std::uint32_t> indices;
    indices.reserve(36);
    for (std::uint32_t face = 0; face < 6; ++face)
    {
        const std::uint32_t first = face * 4;
        // Two triangles share the diagonal between corners 0 and 2; face 2 yields 8, 9, 10, 10,
        // 11, 8.
        for (const std::uint32_t corner : {0u, 1u, 2u, 2u, 3u, 0u})
        {
            indices.push_back(first + corner);
        }
    }
    // Replacing the entry does not touch meshes already handed out; their holders keep the old one
    // alive.
    myMeshes.insert_or_assign("Cube", MakeBuiltin("Cube", vertices, indices));
}

void MeshLibrary::CreatePlane()
{
    std::vector<MeshVertex> vertices;
    vertices.reserve(std::size(PlaneCorners));
    for (const BuiltinCorner& corner : PlaneCorners)
    {
        MeshVertex vertex = BuiltinVertex(corner);
        // Written directly because SetFaceFrame takes the normal from the face's centre, and this
        // quad is centred on the origin, which gives no direction. The tangent is +x since u grows
        // from 0 to 1 as x goes from -1 to 1.
        vertex.normal[1] = 1.0f;
        vertex.tangent[0] = 1.0f;
        vertices.push_back(vertex);
    }
    std::vector<std::uint32_t> indices{0, 1, 2, 2, 3, 0};
    myMeshes.insert_or_assign("Plane", MakeBuiltin("Plane", vertices, indices));
}

// Colour sets 1 to 3, UV sets 2 and 3 and the binormal are not carried over.
MeshVertex MeshLibrary::ConvertVertex(const ImportedVertex& imported)
{
    MeshVertex vertex;
    for (int i = 0; i < 3; ++i)
    {
        vertex.position[i] = imported.position[i];
        vertex.normal[i] = imported.normal[i];
        vertex.tangent[i] = imported.tangent[i];
    }
    vertex.position[3] = 1.0f;
    for (int i = 0; i < 4; ++i)
    {
        vertex.colour[i] = imported.colours[0][i];
        // The four influences are tested one by one, and the weights that stay are not rescaled.
        if (imported.boneIds[i] < Skeleton::MaxJoints)
        {
            vertex.boneIds[i] = imported.boneIds[i];
            vertex.skinWeights[i] = imported.boneWeights[i];
        }
    }
    for (int i = 0; i < 2; ++i)
    {
        vertex.uv0[i] = imported.uvs[0][i];
        vertex.uv1[i] = imported.uvs[1][i];
    }
    return vertex;
}

void MeshLibrary::FillSkeleton(const ImportedSkeleton& imported, Skeleton& skeleton)
{
    const std::size_t kept = std::min(imported.joints.size(), Skeleton::MaxJoints);
    skeleton.joints.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i)
    {
        const ImportedJoint& source = imported.joints[i];
        // The list's size before the push is this joint's index. With a repeated short name
        // emplace keeps the first joint's index, though both joints are stored.
        skeleton.jointIndex.emplace(source.shortName, skeleton.joints.size());
        Joint joint;
        joint.name = source.shortName;
        joint.inverseBindMatrix = source.matrix;
        // Needs no range check against the cut: a parent comes before its children, so a kept
        // joint's parent is kept too.
        joint.parent = source.parent;
        joint.children.reserve(source.children.size());
        for (const std::int32_t child : source.children)
        {
            // Children always follow their parent, so only children among the refused joints go.
            if (child >= 0 && static_cast<std::size_t>(child) < kept)
            {
                joint.children.push_back(child);
            }
        }
        skeleton.joints.push_back(std::move(joint));
    }
    for (const auto& [name, socket] : imported.sockets)
    {
        // A parent of -1 is ruled out before the cast to an unsigned size. The sockets come from
        // an unordered map, so their order within a joint's list is not fixed.
        if (socket.parent >= 0 && static_cast<std::size_t>(socket.parent) < skeleton.joints.size())
        {
            skeleton.joints[static_cast<std::size_t>(socket.parent)].sockets.push_back(name);
        }
        skeleton.sockets.emplace(name, Skeleton::Socket{name, socket.transform});
    }
}
}  // namespace Kiv
