#include <algorithm>
#include <limits>
#include <unordered_map>

#include "engine/assets/ModelImporter.h"
#include "engine/assets/ModelImporterSession.h"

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
    return text.size() < 4 ? std::string() : text.substr(0, text.size() - 4);
}

std::string AfterFirstColon(const std::string& name)
{
    const std::size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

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

// Keeps the four strongest influences and spreads the dropped weight evenly over them.
// Returns whether weight was dropped.
bool StoreInfluences(std::vector<Influence>& influences, ImportedVertex& vertex)
{
    std::stable_sort(influences.begin(), influences.end(),
                     [](const Influence& a, const Influence& b) { return a.weight > b.weight; });
    float dropped = 0.0f;
    while (influences.size() > 4)
    {
        dropped += influences.back().weight;
        influences.pop_back();
    }
    const bool spread = dropped > 0.0f;
    for (std::size_t i = 0; i < influences.size(); ++i)
    {
        vertex.boneIds[i] = influences[i].joint;
        vertex.boneWeights[i] = influences[i].weight + (spread ? dropped / 4.0f : 0.0f);
    }
    return spread;
}
}  // namespace

ImportedTextureRef ReadTexture(const Kiv::Fbx::Material& material, std::string_view property)
{
    ImportedTextureRef ref;
    const Kiv::Fbx::TextureRef* texture = material.FindChannel(property);
    if (texture == nullptr || texture->layered)
    {
        return ref;
    }
    ref.fileName = texture->fileName;
    ref.relativeFileName = texture->relativeFileName;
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
        result.textures[static_cast<std::size_t>(channel)] =
            ReadTexture(material, ChannelProperties[channel]);
    }
    return result;
}

void ReadMeshNode(const Kiv::Fbx::Scene& scene, int nodeIndex, ImportedSkeleton& skeleton,
                  ModelImportStatus& status, std::vector<ImportedMeshPart>& parts, bool weldVertices)
{
    const Kiv::Fbx::Node& node = scene.nodes[static_cast<std::size_t>(nodeIndex)];
    const bool skinned = !skeleton.joints.empty();

    // Influences per vertex of each section of the node, collected cluster by cluster.
    std::vector<std::vector<std::vector<Influence>>> influences(node.sections.size());
    if (skinned)
    {
        for (std::size_t s = 0; s < node.sections.size(); ++s)
        {
            const Kiv::Fbx::MeshSection& section = scene.sections[static_cast<std::size_t>(node.sections[s])];
            influences[s].resize(section.positions.size());
            for (const Kiv::Fbx::SkinCluster& cluster : section.clusters)
            {
                const auto joint = skeleton.jointIndexByName.find(AfterFirstColon(cluster.linkName));
                if (joint == skeleton.jointIndexByName.end())
                {
                    // A cluster that follows no joint of the skeleton has nothing to bind to.
                    continue;
                }
                ImportedJoint& target = skeleton.joints[static_cast<std::size_t>(joint->second)];
                target.matrix = ToMatrix(cluster.meshRelativeToLink.Transpose());
                for (const auto& [vertex, weight] : cluster.weights)
                {
                    if (vertex < influences[s].size())
                    {
                        influences[s][vertex].push_back({static_cast<std::uint32_t>(joint->second), weight});
                    }
                }
            }
        }
    }

    RunningBox box;
    const std::size_t partCount = std::max<std::size_t>(1, node.materials.size());
    std::vector<Influence> scratch;
    for (std::size_t i = 0; i < partCount; ++i)
    {
        ImportedMeshPart part;
        part.name = node.name;
        const int sceneMaterial = node.materials.empty() ? -1 : node.materials[i];
        part.materialIndex = sceneMaterial < 0 ? 0 : sceneMaterial;

        std::size_t polygonVertices = 0;
        for (int sectionIndex : node.sections)
        {
            polygonVertices += scene.sections[static_cast<std::size_t>(sectionIndex)].polygonVertices.size();
        }
        part.vertices.reserve(polygonVertices);
        part.indices.reserve(polygonVertices);
        std::unordered_map<std::uint64_t, std::uint32_t> welded;
        if (weldVertices)
        {
            welded.reserve(polygonVertices);
        }
        std::uint32_t counter = 0;

        for (std::size_t s = 0; s < node.sections.size(); ++s)
        {
            const Kiv::Fbx::MeshSection& section = scene.sections[static_cast<std::size_t>(node.sections[s])];
            if (!node.materials.empty() && section.material != sceneMaterial)
            {
                continue;
            }
            const std::size_t uvSets = std::min<std::size_t>(section.UvSetCount(), 4);
            const std::size_t colourSets = std::min<std::size_t>(section.ColourSetCount(), 4);
            for (std::size_t p = 0; p < section.PolygonCount(); ++p)
            {
                if (section.PolygonSize(p) < 3)
                {
                    continue;
                }
                for (std::uint32_t corner = 0; corner < 3; ++corner)
                {
                    const std::uint32_t v = section.polygonVertices[section.polygonOffsets[p] + corner];
                    ImportedVertex vertex;
                    const Kiv::Fbx::Vector4& position = section.positions[v];
                    vertex.position[0] = static_cast<float>(position.x);
                    vertex.position[1] = static_cast<float>(position.y);
                    vertex.position[2] = static_cast<float>(position.z);
                    vertex.position[3] = static_cast<float>(position.w);
                    for (std::size_t set = 0; set < uvSets; ++set)
                    {
                        vertex.uvs[set][0] = static_cast<float>(section.uvSets[set][v][0]);
                        vertex.uvs[set][1] = static_cast<float>(1.0 - section.uvSets[set][v][1]);
                    }
                    if (!section.normals.empty())
                    {
                        CopyVector(section.normals[v], vertex.normal);
                    }
                    if (!section.tangents.empty())
                    {
                        CopyVector(section.tangents[v], vertex.tangent);
                    }
                    if (!section.binormals.empty())
                    {
                        CopyVector(section.binormals[v], vertex.binormal);
                    }
                    for (std::size_t set = 0; set < colourSets; ++set)
                    {
                        for (int c = 0; c < 4; ++c)
                        {
                            vertex.colours[set][c] = section.colourSets[set][v][static_cast<std::size_t>(c)];
                        }
                    }
                    box.Extend(vertex.position);

                    bool tooMany = false;
                    bool none = false;
                    if (skinned)
                    {
                        scratch = influences[s][v];
                        none = scratch.empty();
                        tooMany = StoreInfluences(scratch, vertex);
                    }

                    if (weldVertices)
                    {
                        const std::uint64_t key = VertexHash(vertex);
                        const auto [found, inserted] = welded.try_emplace(key, counter);
                        if (!inserted)
                        {
                            part.indices.push_back(found->second);
                            continue;
                        }
                    }
                    part.vertices.push_back(vertex);
                    part.indices.push_back(counter++);
                    if (tooMany)
                    {
                        status.AddWarning(ImportWarning::TooManyInfluences);
                    }
                    if (none)
                    {
                        status.AddWarning(ImportWarning::NoInfluences);
                    }
                }
            }
        }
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
        return status;
    }
    if (!session.Imported())
    {
        session.Close(status);
        status.status = ModelImportStatus::NothingImported;
        return status;
    }
    Kiv::Fbx::Scene& scene = session.Scene();
    result.sourceUpAxis = session.SourceUpAxis();
    result.sourceUnit = session.SourceUnit();

    if (scene.settings.unitScaleFactor != 1.0 && scene.settings.unitScaleFactor > 0.0)
    {
        scene.ConvertUnits(scene.settings.unitScaleFactor);
    }
    scene.Triangulate();

    std::vector<ImportedMaterial> materials;
    materials.reserve(scene.materials.size());
    for (const Kiv::Fbx::Material& material : scene.materials)
    {
        materials.push_back(ReadMaterial(material));
    }

    std::vector<int> meshNodes;
    std::vector<int> lodNodes;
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
                generated = Kiv::Fbx::Scene::GenerateTangents(scene.sections[static_cast<std::size_t>(s)]) &&
                            generated;
            }
            if (!generated)
            {
                status.AddWarning(ImportWarning::TangentsNotGenerated);
            }
        }
    }

    scene.ConvertAxesToEngine();

    ImportedSkeleton skeleton;
    std::vector<ImportedEvent> events;
    std::vector<ImportedSocket> sockets;
    if (WalkNodes(scene, 0, status, skeleton, events, sockets, -1))
    {
        const std::string& first = skeleton.joints.front().name;
        const std::size_t colon = first.find(':');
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
    return status;
}
}  // namespace ModelImporter
