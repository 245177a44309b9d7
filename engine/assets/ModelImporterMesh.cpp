/*
 * Turns a file's meshes, materials, skeleton and LOD groups into plain records. ImportMesh
 * prepares the scene in a fixed order (units, triangles, UVs and tangents, axes), builds the
 * skeleton, then calls ReadMeshNode for the meshes below each LOD level and for the remaining
 * ones. ReadMeshNode gathers skin influences per section vertex, has VertexBuilder fill whole
 * vertices, and makes parts by material, with one vertex per corner or welded in batches. It also
 * writes matrices into the skeleton's joints, so the skeleton may move into the result only after
 * the last mesh is read.
 */
#include <algorithm>
#include <limits>

#include "engine/assets/ModelImporter.h"
#include "engine/assets/ModelImporterSession.h"
#include "engine/assets/VertexWelder.h"

namespace ModelImporter
{
namespace
{
struct Influence
{
    std::uint32_t joint;
    float weight;
};

// Names of the material properties, in the order the records keep them.
constexpr std::string_view ChannelProperties[ImportedMaterial::ChannelCount] = {
    "EmissiveColor",     "AmbientColor",           "DiffuseColor",
    "SpecularColor",     "ShininessExponent",      "Bump",
    "NormalMap",         "TransparentColor",       "ReflectionColor",
    "DisplacementColor", "VectorDisplacementColor"};

std::string SkeletonNameFromPath(const std::string& path)
{
    std::string text = path;
    std::replace(text.begin(), text.end(), '/', '\\');
    const std::size_t slash = text.rfind('\\');
    if (slash != std::string::npos)
    {
        text = text.substr(slash + 1);
    }
    // Cuts the last four characters, meant for a dot and a three-letter extension:
    // "C:/rigs/hero.fbx" gives "hero". A file name shorter than four characters gives an empty
    // name.
    return text.size() < 4 ? std::string() : text.substr(0, text.size() - 4);
}

// Must cut as WalkNodes does for a joint's short name, because jointIndexByName is keyed by that
// name: "rig:hips" and "hips" both find the joint "hips".
std::string AfterFirstColon(const std::string& name)
{
    const std::size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

// Starts as a box of no size at the origin, so the origin is always inside: points from 2 to 5 on
// an axis give 0 to 5.
struct RunningBox
{
    float minimum[3] = {0.0f, 0.0f, 0.0f};
    float maximum[3] = {0.0f, 0.0f, 0.0f};

    void Extend(const float p[3])
    {
        for (int i = 0; i < 3; ++i)
        {
            minimum[i] = std::min(minimum[i], p[i]);
            maximum[i] = std::max(maximum[i], p[i]);
        }
    }

    ImportedBounds Bounds() const
    {
        ImportedBounds b;
        for (int i = 0; i < 3; ++i)
        {
            b.centre[i] = (maximum[i] + minimum[i]) / 2.0f;
            b.halfExtents[i] = (maximum[i] - minimum[i]) / 2.0f;
        }
        return b;
    }
};

void CopyVector(const Kiv::Fbx::Vector4& source, float (&target)[3])
{
    target[0] = static_cast<float>(source.x);
    target[1] = static_cast<float>(source.y);
    target[2] = static_cast<float>(source.z);
}

// Keeps the four strongest influences and spreads the dropped weight evenly over them. The influences
// are sorted stably by falling weight (an insertion sort: they are few). Returns whether weight was
// dropped.
bool StoreInfluences(std::vector<Influence>& influences, ImportedVertex& vertex)
{
    for (std::size_t i = 1; i < influences.size(); ++i)
    {
        const Influence moving = influences[i];
        std::size_t j = i;
        // The strict comparison stops at an equal weight, so ties stay in cluster order and the
        // earlier cluster is kept when a tie falls at the fourth place.
        for (; j > 0 && influences[j - 1].weight < moving.weight; --j)
        {
            influences[j] = influences[j - 1];
        }
        influences[j] = moving;
    }
    float dropped = 0.0f;
    for (std::size_t i = influences.size(); i > 4; --i)
    {
        dropped += influences[i - 1].weight;  // weakest first
    }
    // Slots past the kept ones are not touched; Build has set them to joint 0 and weight 0
    // beforehand.
    const std::size_t kept = std::min<std::size_t>(influences.size(), 4);
    const bool spread = dropped > 0.0f;
    for (std::size_t i = 0; i < kept; ++i)
    {
        vertex.boneIds[i] = influences[i].joint;
        // Weight can only have been dropped when four are kept, hence the fixed 4. Weights 0.4,
        // 0.2, 0.15, 0.15 and 0.1 drop 0.1, and each kept one gains 0.025: 0.425, 0.225, 0.175 and
        // 0.175, still 1 in all. A dropped weight of 0 changes nothing and does not count as
        // dropped.
        vertex.boneWeights[i] = influences[i].weight + (spread ? dropped / 4.0f : 0.0f);
    }
    return spread;
}

// The influences of one section's vertices, in cluster order, stored flat: vertex v's run is
// [offsets[v], offsets[v + 1]).
struct SectionInfluences
{
    std::vector<std::uint32_t> offsets;
    std::vector<Influence> runs;
};

// Everything one section vertex gives: every value of the vertex is written, and the vertex's position
// widens the box.
class VertexBuilder
{
public:
    // Keeps references to the section, the influences and the box, which must outlive the builder.
    // Null influences mean an unskinned mesh. A vertex has room for four UV and four colour sets,
    // so further sets of the section are ignored.
    VertexBuilder(const Kiv::Fbx::MeshSection& section, const SectionInfluences* influences, RunningBox& box)
        : section_(section),
          influences_(influences),
          box_(box),
          uvSets_(std::min<std::size_t>(section.UvSetCount(), 4)),
          colourSets_(std::min<std::size_t>(section.ColourSetCount(), 4))
    {
    }

    // Also tells whether influences were dropped (more than four) and whether there were none (skinned
    // sections only).
    void Build(std::uint32_t v, ImportedVertex& vertex, bool& tooMany, bool& noInfluence)
    {
        const Kiv::Fbx::Vector4& position = section_.positions[v];
        vertex.position[0] = static_cast<float>(position.x);
        vertex.position[1] = static_cast<float>(position.y);
        vertex.position[2] = static_cast<float>(position.z);
        vertex.position[3] = static_cast<float>(position.w);
        // Missing sets are written as 0, not skipped: ReadMeshNode reuses the vertices of its
        // batch, and a value left over from an earlier vertex would end up in the mesh.
        for (std::size_t set = 0; set < 4; ++set)
        {
            for (std::size_t c = 0; c < 4; ++c)
            {
                vertex.colours[set][c] = set < colourSets_ ? section_.colourSets[set][v][c] : 0.0f;
            }
            vertex.uvs[set][0] = set < uvSets_ ? static_cast<float>(section_.uvSets[set][v][0]) : 0.0f;
            // Flips v, so 0.25 becomes 0.75; a missing set stays 0 and is not flipped to 1.
            vertex.uvs[set][1] = set < uvSets_ ? static_cast<float>(1.0 - section_.uvSets[set][v][1]) : 0.0f;
        }
        CopyOrClear(section_.normals, v, vertex.normal);
        CopyOrClear(section_.tangents, v, vertex.tangent);
        CopyOrClear(section_.binormals, v, vertex.binormal);
        for (std::size_t i = 0; i < 4; ++i)
        {
            vertex.boneIds[i] = 0;
            vertex.boneWeights[i] = 0.0f;
        }
        box_.Extend(vertex.position);

        tooMany = false;
        noInfluence = false;
        if (influences_ != nullptr)
        {
            // StoreInfluences sorts in place, so it gets a copy; the scratch member keeps its
            // memory from vertex to vertex. With offsets 0, 2, 2, 5, vertex 1 has an empty run and
            // counts as having no influence, and vertex 2 takes entries 2 to 4.
            scratch_.assign(influences_->runs.begin() + influences_->offsets[v],
                            influences_->runs.begin() + influences_->offsets[v + 1]);
            noInfluence = scratch_.empty();
            tooMany = StoreInfluences(scratch_, vertex);
        }
    }

private:
    static void CopyOrClear(const std::vector<Kiv::Fbx::Vector4>& source, std::uint32_t v, float (&target)[3])
    {
        if (source.empty())
        {
            target[0] = target[1] = target[2] = 0.0f;
            return;
        }
        CopyVector(source[v], target);
    }

    const Kiv::Fbx::MeshSection& section_;
    const SectionInfluences* influences_;
    RunningBox& box_;
    std::size_t uvSets_;
    std::size_t colourSets_;
    std::vector<Influence> scratch_;
};
}  // namespace

ImportedTextureRef ReadTexture(const Kiv::Fbx::Material& material, std::string_view property)
{
    ImportedTextureRef ref;
    const Kiv::Fbx::TextureRef* texture = material.FindChannel(property);
    // A missing or layered texture gives a record with nothing filled in, not an error.
    if (texture == nullptr || texture->layered)
    {
        return ref;
    }
    ref.fileName = texture->fileName;
    ref.relativeFileName = texture->relativeFileName;
    // Only a backslash separates folders here: "tex\wood.tga" gives "wood.tga", while
    // "tex/wood.tga" stays whole.
    const std::size_t slash = ref.relativeFileName.rfind('\\');
    ref.textureName =
        slash == std::string::npos ? ref.relativeFileName : ref.relativeFileName.substr(slash + 1);
    return ref;
}

ImportedMaterial ReadMaterial(const Kiv::Fbx::Material& material)
{
    ImportedMaterial result;
    result.name = material.name;
    for (int channel = 0; channel < ImportedMaterial::ChannelCount; ++channel)
    {
        // The channel number indexes both arrays, so ChannelProperties must keep the order of
        // ImportedMaterial::Channel.
        result.textures[static_cast<std::size_t>(channel)] =
            ReadTexture(material, ChannelProperties[channel]);
    }
    return result;
}

// Works in two stages: first the influences of all sections are laid out flat, then the sections
// of each material become one part. New parts are appended, so a caller finds them from the list's
// old size onwards.
void ReadMeshNode(const Kiv::Fbx::Scene& scene, int nodeIndex, ImportedSkeleton& skeleton,
                  ModelImportStatus& status, std::vector<ImportedMeshPart>& parts, bool weldVertices)
{
    const Kiv::Fbx::Node& node = scene.nodes[static_cast<std::size_t>(nodeIndex)];
    // Decided by the skeleton, not by the mesh: in a file with joints, a mesh without clusters is
    // built as skinned and its vertices raise NoInfluences.
    const bool skinned = !skeleton.joints.empty();

    // Influences per vertex of each section of the node, collected cluster by cluster.
    std::vector<SectionInfluences> influences(node.sections.size());
    if (skinned)
    {
        std::vector<std::int32_t> clusterJoints;
        for (std::size_t s = 0; s < node.sections.size(); ++s)
        {
            const Kiv::Fbx::MeshSection& section = scene.sections[static_cast<std::size_t>(node.sections[s])];
            const std::size_t vertexCount = section.positions.size();
            clusterJoints.clear();
            std::vector<std::uint32_t>& offsets = influences[s].offsets;
            // The first pass counts vertex v's influences in entry v + 1, which leaves entry 0 at
            // 0 for the running sum.
            offsets.assign(vertexCount + 1, 0);
            for (const Kiv::Fbx::SkinCluster& cluster : section.clusters)
            {
                const auto joint = skeleton.jointIndexByName.find(AfterFirstColon(cluster.linkName));
                if (joint == skeleton.jointIndexByName.end())
                {
                    // A cluster that follows no joint of the skeleton has nothing to bind to.
                    clusterJoints.push_back(-1);
                    continue;
                }
                // Each cluster adds one entry, -1 included, so clusterJoints[c] belongs to cluster
                // c in the second pass.
                clusterJoints.push_back(joint->second);
                ImportedJoint& target = skeleton.joints[static_cast<std::size_t>(joint->second)];
                target.matrix = ToMatrix(cluster.meshRelativeToLink.Transpose());
                for (const auto& [vertex, weight] : cluster.weights)
                {
                    // Weights for vertices the section does not have are left out. The second pass
                    // has to use the same test, or it would write past the counted room.
                    if (vertex < vertexCount)
                    {
                        ++offsets[vertex + 1];
                    }
                }
            }
            for (std::size_t v = 0; v < vertexCount; ++v)
            {
                // Counts 2, 0, 3, held as 0, 2, 0, 3, become the offsets 0, 2, 2, 5.
                offsets[v + 1] += offsets[v];
            }
            std::vector<Influence>& runs = influences[s].runs;
            runs.resize(offsets[vertexCount]);
            // The next free slot of each vertex. It is a copy, since the offsets themselves must
            // stay as they are for VertexBuilder.
            std::vector<std::uint32_t> filled(offsets.begin(), offsets.end() - 1);
            for (std::size_t c = 0; c < section.clusters.size(); ++c)
            {
                if (clusterJoints[c] < 0)
                {
                    continue;
                }
                for (const auto& [vertex, weight] : section.clusters[c].weights)
                {
                    if (vertex < vertexCount)
                    {
                        runs[filled[vertex]++] = {static_cast<std::uint32_t>(clusterJoints[c]), weight};
                    }
                }
            }
        }
    }

    RunningBox box;
    // A node without materials still gets one pass, which takes all its sections and material
    // index 0.
    const std::size_t partCount = std::max<std::size_t>(1, node.materials.size());
    std::vector<std::uint32_t> indexOfVertex;  // per section vertex, when welding: its index, or none
    std::vector<std::uint32_t> firstMet;       // section vertices, in the order the corners meet them
    constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    ImportedVertex batch[VertexWelder::BatchSize];
    std::uint32_t batchIndices[VertexWelder::BatchSize];
    bool batchAdded[VertexWelder::BatchSize];
    bool tooMany[VertexWelder::BatchSize];
    bool noInfluence[VertexWelder::BatchSize];
    const auto warn = [&status](bool dropped, bool missing)
    {
        if (dropped)
        {
            status.AddWarning(ImportWarning::TooManyInfluences);
        }
        if (missing)
        {
            status.AddWarning(ImportWarning::NoInfluences);
        }
    };
    for (std::size_t i = 0; i < partCount; ++i)
    {
        ImportedMeshPart part;
        part.name = node.name;
        const int sceneMaterial = node.materials.empty() ? -1 : node.materials[i];
        part.materialIndex = sceneMaterial < 0 ? 0 : sceneMaterial;

        std::size_t polygonVertices = 0;
        std::size_t sectionVertices = 0;  // of the part's sections
        for (int sectionIndex : node.sections)
        {
            const Kiv::Fbx::MeshSection& section = scene.sections[static_cast<std::size_t>(sectionIndex)];
            polygonVertices += section.polygonVertices.size();
            if (node.materials.empty() || section.material == sceneMaterial)
            {
                sectionVertices += section.positions.size();
            }
        }
        part.indices.reserve(polygonVertices);
        // Serves the whole part, so equal vertices from two sections with the same material can
        // become one.
        VertexWelder welder(part.vertices);
        if (weldVertices)
        {
            // Room for a smooth closed mesh, whose points are each a corner of about four polygons.
            const std::size_t expected = sectionVertices / 4;
            part.vertices.reserve(expected);
            welder.Reserve(expected);
        }

        for (std::size_t s = 0; s < node.sections.size(); ++s)
        {
            const Kiv::Fbx::MeshSection& section = scene.sections[static_cast<std::size_t>(node.sections[s])];
            if (!node.materials.empty() && section.material != sceneMaterial)
            {
                continue;
            }
            VertexBuilder builder(section, skinned ? &influences[s] : nullptr, box);
            // Visits the first three corners of each polygon that has at least three, in a fixed
            // order. The welding path walks it twice, to collect vertices and to write indices,
            // and both walks must meet the same corners.
            const auto corners = [&section](auto&& visit)
            {
                for (std::size_t p = 0; p < section.PolygonCount(); ++p)
                {
                    if (section.PolygonSize(p) < 3)
                    {
                        continue;
                    }
                    for (std::uint32_t corner = 0; corner < 3; ++corner)
                    {
                        visit(section.polygonVertices[section.polygonOffsets[p] + corner]);
                    }
                }
            };
            // Without welding each corner becomes a vertex of its own and the indices simply count
            // up; a section vertex used by four triangles is built, and warned about, four times.
            if (!weldVertices)
            {
                corners(
                    [&](std::uint32_t v)
                    {
                        builder.Build(v, batch[0], tooMany[0], noInfluence[0]);
                        part.indices.push_back(static_cast<std::uint32_t>(part.vertices.size()));
                        part.vertices.push_back(batch[0]);
                        warn(tooMany[0], noInfluence[0]);
                    });
                continue;
            }

            // A section vertex met again is the same vertex: it is built and welded once.
            indexOfVertex.assign(section.positions.size(), none);
            firstMet.clear();
            corners(
                [&](std::uint32_t v)
                {
                    if (indexOfVertex[v] == none)
                    {
                        // Only a mark that the vertex has been met; the real index replaces it
                        // after the weld.
                        indexOfVertex[v] = 0;
                        firstMet.push_back(v);
                    }
                });
            for (std::size_t first = 0; first < firstMet.size(); first += VertexWelder::BatchSize)
            {
                const std::size_t count = std::min(VertexWelder::BatchSize, firstMet.size() - first);
                for (std::size_t b = 0; b < count; ++b)
                {
                    builder.Build(firstMet[first + b], batch[b], tooMany[b], noInfluence[b]);
                }
                welder.Weld(batch, count, batchIndices, batchAdded);
                for (std::size_t b = 0; b < count; ++b)
                {
                    indexOfVertex[firstMet[first + b]] = batchIndices[b];
                    // Warns only for vertices new to the part, so a vertex merged into an earlier
                    // one adds no warning.
                    if (batchAdded[b])
                    {
                        warn(tooMany[b], noInfluence[b]);
                    }
                }
            }
            // Triangles 7, 9, 4 and 7, 4, 8 give firstMet 7, 9, 4, 8; if the weld numbers these 0
            // to 3, the indices are 0, 1, 2, 0, 2, 3.
            corners([&](std::uint32_t v) { part.indices.push_back(indexOfVertex[v]); });
        }
        // A material without triangles gives no part, so a part's place in the list does not tell
        // its material; materialIndex does.
        if (!part.vertices.empty())
        {
            part.bounds = box.Bounds();
            parts.push_back(std::move(part));
        }
    }
}

ModelImportStatus ImportMesh(const std::filesystem::path& path, ModelImportResult& result, bool forceTangents,
                             bool weldVertices)
{
    ModelImportStatus status;
    ModelImporterSession session;
    if (!session.Open(path, status))
    {
        return session.Named(path, status);
    }
    if (!session.Imported())
    {
        session.Close(status);
        status.status = ModelImportStatus::NothingImported;
        return session.Named(path, status);
    }
    Kiv::Fbx::Scene& scene = session.Scene();
    result.sourceUpAxis = session.SourceUpAxis();
    result.sourceUnit = session.SourceUnit();

    // A factor of 1 needs no work, and one of 0, below 0 or not a number is ignored.
    if (scene.settings.unitScaleFactor != 1.0 && scene.settings.unitScaleFactor > 0.0)
    {
        scene.ConvertUnits(scene.settings.unitScaleFactor);
    }
    // Has to precede ReadMeshNode, which reads only three corners of a polygon: half of a quad
    // would be lost.
    scene.Triangulate();

    std::vector<ImportedMaterial> materials;
    materials.reserve(scene.materials.size());
    for (const Kiv::Fbx::Material& material : scene.materials)
    {
        // Kept in scene order, so a part's materialIndex is a place in this list.
        materials.push_back(ReadMaterial(material));
    }

    std::vector<int> meshNodes;
    std::vector<int> lodNodes;
    // Still includes the meshes below LOD groups, so that UVs and tangents are prepared for them
    // too; they are taken out when their level is read.
    CollectMeshNodes(scene, 0, meshNodes);
    CollectLodGroupNodes(scene, 0, lodNodes);

    for (int nodeIndex : meshNodes)
    {
        const Kiv::Fbx::Node& node = scene.nodes[static_cast<std::size_t>(nodeIndex)];
        if (node.sections.empty())
        {
            continue;
        }
        bool hasUvs = false;
        bool hasTangents = true;
        for (int s : node.sections)
        {
            const Kiv::Fbx::MeshSection& section = scene.sections[static_cast<std::size_t>(s)];
            hasUvs = hasUvs || section.UvSetCount() > 0;
            // One section with UVs is enough, but tangents and binormals must be there in all; if
            // one section lacks them, they are generated for every section of the node.
            hasTangents = hasTangents && !section.tangents.empty() && !section.binormals.empty();
        }
        if (!hasUvs)
        {
            status.AddWarning(ImportWarning::UVSetCreated);
            for (int s : node.sections)
            {
                Kiv::Fbx::MeshSection& section = scene.sections[static_cast<std::size_t>(s)];
                section.uvSets[0].assign(section.positions.size(), {0.0, 0.0});
            }
        }
        if (!hasTangents || forceTangents)
        {
            bool generated = true;
            for (int s : node.sections)
            {
                // The call stands before the && so that a failure in one section does not keep the
                // later ones from being tried.
                generated = Kiv::Fbx::Scene::GenerateTangents(scene.sections[static_cast<std::size_t>(s)]) &&
                            generated;
            }
            if (!generated)
            {
                status.AddWarning(ImportWarning::TangentsNotGenerated);
            }
        }
    }

    // Comes before the walk and the mesh reads, so joints, sockets and vertices are all taken
    // after the change of axes.
    scene.ConvertAxesToEngine();

    ImportedSkeleton skeleton;
    std::vector<ImportedEvent> events;
    std::vector<ImportedSocket> sockets;
    // Without a joint the skeleton stays empty: the sockets are dropped and the meshes are read as
    // unskinned.
    if (WalkNodes(scene, 0, status, skeleton, events, sockets, -1))
    {
        const std::string& first = skeleton.joints.front().name;
        const std::size_t colon = first.find(':');
        // A first joint "hero:hips" names the skeleton "hero"; without a colon the file name does.
        skeleton.name =
            colon != std::string::npos ? first.substr(0, colon) : SkeletonNameFromPath(path.string());
        for (ImportedSocket& socket : sockets)
        {
            skeleton.sockets.emplace(socket.name, std::move(socket));
        }
    }

    ImportedBounds total;
    std::vector<ImportedLodGroup> lodGroups;
    for (int lodNode : lodNodes)
    {
        const Kiv::Fbx::Node& group = scene.nodes[static_cast<std::size_t>(lodNode)];
        ImportedLodGroup imported;
        // Each child of the group is one level. With thresholds 10 and 25, levels 0, 1 and 2 get
        // 0, 10 and 25, and a level beyond the list gets 0.
        for (std::size_t i = 0; i < group.children.size(); ++i)
        {
            ImportedLodLevel level;
            level.levelIndex = static_cast<std::int32_t>(i);
            // Level 0 is used from distance 0; level i from the threshold between levels i - 1 and i.
            level.threshold = i == 0 || i - 1 >= group.lodThresholds.size()
                                  ? 0.0f
                                  : static_cast<float>(group.lodThresholds[i - 1]);
            std::vector<int> levelNodes;
            CollectMeshNodes(scene, group.children[i], levelNodes);
            for (int meshNode : levelNodes)
            {
                const auto plain = std::find(meshNodes.begin(), meshNodes.end(), meshNode);
                if (plain != meshNodes.end())
                {
                    // Taken off the plain list, or the last loop would read the mesh a second
                    // time.
                    meshNodes.erase(plain);
                }
                const std::size_t before = level.parts.size();
                ReadMeshNode(scene, meshNode, skeleton, status, level.parts, weldVertices);
                for (std::size_t p = before; p < level.parts.size(); ++p)
                {
                    total = MergeBounds(total, level.parts[p].bounds);
                }
            }
            imported.levels.push_back(std::move(level));
        }
        lodGroups.push_back(std::move(imported));
    }

    std::vector<ImportedMeshPart> parts;
    std::uint64_t vertexCount = 0;
    std::uint64_t indexCount = 0;
    for (int meshNode : meshNodes)
    {
        const std::size_t before = parts.size();
        ReadMeshNode(scene, meshNode, skeleton, status, parts, weldVertices);
        for (std::size_t p = before; p < parts.size(); ++p)
        {
            total = MergeBounds(total, parts[p].bounds);
            // The counts cover plain parts only; parts of LOD levels widen the total box but are
            // not counted.
            vertexCount += parts[p].vertices.size();
            indexCount += parts[p].indices.size();
        }
    }

    const bool anythingImported = !parts.empty() || !lodGroups.empty();
    if (anythingImported)
    {
        result.sourcePath = path.string();
        result.parts = std::move(parts);
        result.lodGroups = std::move(lodGroups);
        result.skeleton = std::move(skeleton);
        result.materials = std::move(materials);
        result.bounds = total;
        result.boundsCorners = MakeBounds(total.centre, total.halfExtents);
        result.vertexCount = vertexCount;
        result.indexCount = indexCount;
    }

    session.Close(status);
    if (!anythingImported)
    {
        status.status = ModelImportStatus::NothingImported;
    }
    return session.Named(path, status);
}
}  // namespace ModelImporter
