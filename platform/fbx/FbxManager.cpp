/*
 * Turns the bytes of one FBX file into a Scene by combining two readings: a record scan, which
 * supplies model types, LOD thresholds and material slots, and assimp's import, which supplies the
 * node tree, meshes and animation. Open loads the bytes into a buffer held in State and tests that
 * they look like FBX. Import then scans, parses, and fills settings, nodes, materials, sections
 * and the first take in that order, since the later stages use indices and settings filled by the
 * earlier ones. Everything is copied out of assimp's scene before that scene is freed.
 */
#include "platform/fbx/FbxManager.h"

#include <assimp/scene.h>
#include <assimp/Importer.hpp>

#include <cmath>
#include <cstring>
#include <memory>

#include "platform/fbx/FbxClassScanner.h"
#include "platform/fbx/ReaderSettings.h"

namespace Kiv::Fbx
{
namespace
{
// The length is passed explicitly because the last of the 21 bytes is a NUL, where a view built
// from a plain C string would end.
constexpr std::string_view BinaryMagic{"Kaydara FBX Binary  \0", 21};

// A cheap screen by header only; the records themselves are checked in Import. Input shorter than
// either limit is fine, as substr clamps its length, and an empty buffer gives false.
bool LooksLikeFbx(std::string_view bytes)
{
    if (bytes.substr(0, BinaryMagic.size()) == BinaryMagic)
    {
        return true;
    }
    // ASCII FBX: the header record appears near the top, after the comment lines.
    return bytes.substr(0, 4096).find("FBXHeaderExtension") != std::string_view::npos;
}

Matrix FromAssimp(const aiMatrix4x4& a)
{
    // assimp multiplies column vectors; ours multiply row vectors.
    Matrix m;
    // The copy is a transpose: assimp's translation, held in a4, b4 and c4, lands in row 3 as {a4,
    // b4, c4, d4}.
    m.m = {{{a.a1, a.b1, a.c1, a.d1},
            {a.a2, a.b2, a.c2, a.d2},
            {a.a3, a.b3, a.c3, a.d3},
            {a.a4, a.b4, a.c4, a.d4}}};
    return m;
}

// Takes the first entry with the key. A missing table, an absent key and a value of a type without
// a case below all give the fallback, so a caller cannot tell these apart.
double MetaNumber(const aiMetadata* meta, const char* key, double fallback)
{
    if (meta == nullptr)
    {
        return fallback;
    }
    for (unsigned i = 0; i < meta->mNumProperties; ++i)
    {
        if (std::strcmp(meta->mKeys[i].C_Str(), key) != 0)
        {
            continue;
        }
        const aiMetadataEntry& e = meta->mValues[i];
        // mData is an untyped pointer, so the type tag has to choose the cast; reading through
        // another type would misinterpret the bytes.
        switch (e.mType)
        {
            case AI_BOOL:
                return *static_cast<const bool*>(e.mData) ? 1.0 : 0.0;
            case AI_INT32:
                return *static_cast<const std::int32_t*>(e.mData);
            case AI_UINT64:
                return static_cast<double>(*static_cast<const std::uint64_t*>(e.mData));
            case AI_FLOAT:
                return *static_cast<const float*>(e.mData);
            case AI_DOUBLE:
                return *static_cast<const double*>(e.mData);
            default:
                return fallback;
        }
    }
    return fallback;
}

// Every result is above zero, which ReadTake relies on when it divides by the rate. Mode 14 alone
// uses the custom rate: 12.5 gives 12.5, while the absent value -1 gives 30, as does a mode not
// listed.
double FrameRateOfTimeMode(int mode, double custom)
{
    switch (mode)
    {
        case 1:
            return 120.0;
        case 2:
            return 100.0;
        case 3:
            return 60.0;
        case 4:
            return 50.0;
        case 5:
            return 48.0;
        case 6:
        case 7:
            return 30.0;
        case 8:
        case 9:
            return 29.97;
        case 10:
            return 25.0;
        case 11:
            return 24.0;
        case 12:
            return 1000.0;
        case 13:
            return 23.976;
        case 14:
            return custom > 0.0 ? custom : 30.0;
        case 15:
            return 96.0;
        case 16:
            return 72.0;
        case 17:
            return 59.94;
        default:
            return 30.0;
    }
}

void ReadGlobalSettings(const aiMetadata* meta, GlobalSettings& s)
{
    s.upAxis = static_cast<int>(MetaNumber(meta, "UpAxis", 1));
    s.upAxisSign = static_cast<int>(MetaNumber(meta, "UpAxisSign", 1));
    s.frontAxis = static_cast<int>(MetaNumber(meta, "FrontAxis", 2));
    s.frontAxisSign = static_cast<int>(MetaNumber(meta, "FrontAxisSign", 1));
    s.coordAxis = static_cast<int>(MetaNumber(meta, "CoordAxis", 0));
    s.coordAxisSign = static_cast<int>(MetaNumber(meta, "CoordAxisSign", 1));
    s.originalUpAxis = static_cast<int>(MetaNumber(meta, "OriginalUpAxis", -1));
    s.unitScaleFactor = MetaNumber(meta, "UnitScaleFactor", 1.0);
    // Falls back to the unit scale read on the line above, so that line must come first.
    s.originalUnitScaleFactor = MetaNumber(meta, "OriginalUnitScaleFactor", s.unitScaleFactor);
    // This is a mode number for FrameRateOfTimeMode, not a rate in frames per second, despite its
    // key.
    s.timeMode = static_cast<int>(MetaNumber(meta, "FrameRate", 0));
    s.customFrameRate = MetaNumber(meta, "CustomFrameRate", -1.0);
}

// Pairs assimp's nodes with the scanner's models. assimp builds its tree from the same connections: one
// node per model, under the model's own name (shared names stay shared), children in connection order. So
// a node is the first model not yet taken, among the children of its parent's model, that has its name.
class ModelMatcher
{
public:
    // Keeps a reference to the scan, which must outlive the matcher. The flags run parallel to the
    // scan's models.
    explicit ModelMatcher(const ScanResult& scan) : scan_(scan), taken_(scan.models.size(), false) {}

    // The model index of a node under the model with the given id (0: the root); -1 when none matches.
    int Match(std::uint64_t parentId, std::string_view name)
    {
        const auto children = scan_.childrenOf.find(parentId);
        if (children == scan_.childrenOf.end())
        {
            return -1;
        }
        for (const std::size_t index : children->second)
        {
            if (!taken_[index] && scan_.models[index].name == name)
            {
                // Marking the model makes a match a one-time claim: of two siblings both named
                // "Arm", the first call gets the first model and the second call the next. So
                // Match must be called once per node, in child order.
                taken_[index] = true;
                return static_cast<int>(index);
            }
        }
        return -1;
    }

private:
    const ScanResult& scan_;
    std::vector<bool> taken_;
};

// `model` is the scanner's model of the node (-1: none; the root passes -1 too, and its children are
// looked up under id 0). `models` gets the model of every node added.
void AddNodes(const aiNode* source, int parent, int model, Scene& scene, const ScanResult& scan,
              ModelMatcher& matcher, std::vector<const aiNode*>& sources, std::vector<int>& models, int depth)
{
    // The root has depth 0, so nodes down to depth 1000 are added, and anything deeper is left out
    // with its whole subtree. This bounds the recursion.
    if (depth > static_cast<int>(FbxClassScanner::MaxModelDepth))
    {
        return;
    }
    // Nodes are stored parent first, and one entry goes into nodes, sources and models together.
    // The three lists therefore share their indices, provided all of them are empty at the first
    // call; Import depends on this.
    const int index = static_cast<int>(scene.nodes.size());
    sources.push_back(source);
    models.push_back(model);
    scene.nodes.emplace_back();
    // This reference holds only until the recursion below grows scene.nodes, which may move its
    // elements, so the node must be completely filled before the loop over the children.
    Node& node = scene.nodes.back();
    node.name = source->mName.C_Str();
    node.parent = parent;
    node.local = FromAssimp(source->mTransformation);
    // The root stands for no model, so it keeps its default type and is entered in no child list.
    if (parent >= 0)
    {
        if (model >= 0)
        {
            const ScannedModel& scanned = scan.models[static_cast<std::size_t>(model)];
            node.type = scanned.type;
            node.lodThresholds = scanned.lodThresholds;
        }
        else if (source->mNumMeshes > 0)
        {
            node.type = NodeType::Mesh;
        }
        scene.nodes[static_cast<std::size_t>(parent)].children.push_back(index);
    }
    // Under a node without a model, the children are not looked up at all. Its id would come out
    // as 0, and they could then wrongly claim models that belong directly under the scene root.
    const bool known = parent < 0 || model >= 0;
    const std::uint64_t modelId = parent < 0   ? 0
                                  : model >= 0 ? scan.models[static_cast<std::size_t>(model)].id
                                               : 0;
    for (unsigned i = 0; i < source->mNumChildren; ++i)
    {
        const aiNode* child = source->mChildren[i];
        const int childModel = known ? matcher.Match(modelId, child->mName.C_Str()) : -1;
        AddNodes(child, index, childModel, scene, scan, matcher, sources, models, depth + 1);
    }
}

// Callers pass w as 1 for points and 0 for directions: with row vectors, w scales the translation
// row, so directions are not moved by it.
Vector4 ToVector(const aiVector3D& v, double w)
{
    return {v.x, v.y, v.z, w};
}

// Sizes the target first and then writes every entry by index: a loop the compiler turns into wide
// conversions, where appending one entry at a time checks the capacity for each.
template <typename T, typename Make>
void Fill(std::vector<T>& target, unsigned count, const Make& make)
{
    target.resize(count);
    T* out = target.data();
    for (unsigned v = 0; v < count; ++v)
    {
        out[v] = make(v);
    }
}

// Copies one mesh into a section but leaves its node and material for Import to set. Normals,
// tangents, binormals and UV or colour sets that the mesh lacks stay empty, so an empty list means
// absent rather than zero.
MeshSection ReadSection(const aiMesh& mesh)
{
    MeshSection section;
    const unsigned count = mesh.mNumVertices;
    Fill(section.positions, count, [&mesh](unsigned v) { return ToVector(mesh.mVertices[v], 1.0); });
    const auto copy = [count](const aiVector3D* source, std::vector<Vector4>& target)
    {
        if (source != nullptr)
        {
            Fill(target, count, [source](unsigned v) { return ToVector(source[v], 0.0); });
        }
    };
    copy(mesh.mNormals, section.normals);
    copy(mesh.mTangents, section.tangents);
    copy(mesh.mBitangents, section.binormals);
    // Stops at the first missing channel, so the sets filled are the leading ones without gaps.
    // The third texture coordinate is dropped.
    for (unsigned s = 0; s < section.uvSets.size() && mesh.mTextureCoords[s] != nullptr; ++s)
    {
        const aiVector3D* uvs = mesh.mTextureCoords[s];
        Fill(section.uvSets[s], count,
             [uvs](unsigned v) {
                 return std::array<double, 2>{uvs[v].x, uvs[v].y};
             });
    }
    for (unsigned s = 0; s < section.colourSets.size() && mesh.mColors[s] != nullptr; ++s)
    {
        const aiColor4D* colours = mesh.mColors[s];
        Fill(section.colourSets[s], count,
             [colours](unsigned v)
             {
                 const aiColor4D& c = colours[v];
                 return std::array<float, 4>{c.r, c.g, c.b, c.a};
             });
    }
    section.polygonOffsets.reserve(mesh.mNumFaces + 1);
    // Offsets mark where polygons start in polygonVertices, with one closing entry at the end: a
    // quad followed by a triangle gives 0, 4, 7, so polygon 1 spans entries 4 to 6. A section
    // without polygons still has the single 0.
    section.polygonOffsets.push_back(0);
    section.polygonVertices.reserve(static_cast<std::size_t>(mesh.mNumFaces) * 3);
    for (unsigned f = 0; f < mesh.mNumFaces; ++f)
    {
        const aiFace& face = mesh.mFaces[f];
        // The whole face is checked before any index is stored, so a dropped polygon leaves no
        // partial entries behind and the offsets stay in step.
        bool inRange = face.mIndices != nullptr;
        for (unsigned i = 0; i < face.mNumIndices && inRange; ++i)
        {
            inRange = face.mIndices[i] < count;
        }
        if (!inRange)
        {
            continue;  // a polygon naming vertices the mesh does not have is dropped
        }
        for (unsigned i = 0; i < face.mNumIndices; ++i)
        {
            section.polygonVertices.push_back(face.mIndices[i]);
        }
        section.polygonOffsets.push_back(static_cast<std::uint32_t>(section.polygonVertices.size()));
    }
    for (unsigned b = 0; b < mesh.mNumBones; ++b)
    {
        const aiBone& bone = *mesh.mBones[b];
        SkinCluster cluster;
        // A cluster refers to its joint by name, not by node index. The names in assimp's bones
        // are all there is to go on at this point.
        cluster.linkName = bone.mName.C_Str();
        cluster.meshRelativeToLink = FromAssimp(bone.mOffsetMatrix);
        const aiVertexWeight* weights = bone.mWeights;
        Fill(cluster.weights, bone.mNumWeights,
             [weights](unsigned w)
             { return std::pair<std::uint32_t, float>(weights[w].mVertexId, weights[w].mWeight); });
        section.clusters.push_back(std::move(cluster));
    }
    return section;
}

// Copies the first animation only, and needs at least one to exist. It must run after the nodes
// and settings are filled, since channels are attached to nodes by name and the frame rate comes
// from the settings.
void ReadTake(const aiScene& source, const ScanResult& scan, Scene& scene)
{
    const aiAnimation& animation = *source.mAnimations[0];
    Take take;
    take.name = scan.valid && !scan.firstStackName.empty() ? scan.firstStackName : animation.mName.C_Str();
    take.framesPerSecond = FrameRateOfTimeMode(scene.settings.timeMode, scene.settings.customFrameRate);
    // A rate of zero means the importer gave none. Falling back to the frame rate keeps the
    // divisor below positive.
    take.ticksPerSecond = animation.mTicksPerSecond > 0.0 ? animation.mTicksPerSecond : take.framesPerSecond;
    if (scan.firstStackHasTimes)
    {
        take.startSeconds = scan.firstStackStart;
        take.stopSeconds = scan.firstStackStop;
    }
    else
    {
        // The duration is in ticks: 60 ticks at 30 per second stop at 2 seconds. Key times further
        // down are copied as ticks too, so they need ticksPerSecond to become seconds.
        take.stopSeconds = animation.mDuration / take.ticksPerSecond;
    }
    for (unsigned c = 0; c < animation.mNumChannels; ++c)
    {
        const aiNodeAnim& source = *animation.mChannels[c];
        const int node = scene.FindNodeByName(source.mNodeName.C_Str());
        // A node that already has a channel keeps it, so where several channels lead to one node,
        // the first wins. Channels that name no node are skipped.
        if (node < 0 || scene.nodes[static_cast<std::size_t>(node)].channel >= 0)
        {
            continue;
        }
        Channel channel;
        for (unsigned k = 0; k < source.mNumPositionKeys; ++k)
        {
            const aiVectorKey& key = source.mPositionKeys[k];
            channel.positions.push_back({key.mTime, {key.mValue.x, key.mValue.y, key.mValue.z}});
        }
        for (unsigned k = 0; k < source.mNumRotationKeys; ++k)
        {
            const aiQuatKey& key = source.mRotationKeys[k];
            // Stored with w first, the order Matrix::FromTranslationRotationScaling expects.
            channel.rotations.push_back(
                {key.mTime, {key.mValue.w, key.mValue.x, key.mValue.y, key.mValue.z}});
        }
        for (unsigned k = 0; k < source.mNumScalingKeys; ++k)
        {
            const aiVectorKey& key = source.mScalingKeys[k];
            channel.scalings.push_back({key.mTime, {key.mValue.x, key.mValue.y, key.mValue.z}});
        }
        // The index is taken before the push, when the list's size equals the position the new
        // channel will get.
        scene.nodes[static_cast<std::size_t>(node)].channel = static_cast<int>(take.channels.size());
        take.channels.push_back(std::move(channel));
    }
    scene.takes.push_back(std::move(take));
}
}  // namespace

struct FbxManager::State
{
    // Owns the scene that a parse returns, until FreeScene. It is reused for each import, with the
    // settings applied once in the constructor.
    Assimp::Importer importer;
    // The file's bytes. A buffer of its own rather than a string: a string would clear every byte before
    // the read overwrites it, and the buffer is kept for the next file.
    std::unique_ptr<char[]> buffer;
    // The bytes allocated, as opposed to size, the bytes in use. Close resets size but not this,
    // so a later file that fits needs no allocation.
    std::size_t capacity = 0;
    std::size_t size = 0;

    std::string_view Bytes() const { return {buffer.get(), size}; }
    bool open = false;
};

FbxManager::FbxManager() : state_(std::make_unique<State>())
{
    ApplyReaderSettings(state_->importer);
}

// Defined here, where State is complete, because the unique_ptr must be able to delete it.
FbxManager::~FbxManager() = default;

bool FbxManager::Open(const std::string& utf8Path)
{
    // Closing first means a failed open leaves no earlier file importable.
    Close();
    Kiv::Platform::RegularFile file;
    std::string why;
    if (!file.Open(utf8Path, MaxFileBytes, why))
    {
        error_ = "Unable to open file " + utf8Path + ": " + why;
        return false;
    }
    return Open(file, utf8Path);
}

bool FbxManager::Open(Kiv::Platform::RegularFile& file, const std::string& name)
{
    Close();
    // One read of the whole file (a character-by-character copy took longer than parsing it), with room for
    // a byte more than its size, which tells a file that grew since it was opened.
    const std::size_t length = static_cast<std::size_t>(file.Size());
    // A file of 100 bytes needs 101 here. The new block is allocated before the old one is
    // released, and capacity changes last, so a failed allocation leaves the two consistent.
    if (length + 1 > state_->capacity)
    {
        state_->buffer.reset(new char[length + 1]);
        state_->capacity = length + 1;
    }
    std::size_t read = 0;
    std::string why;
    // Filling the extra byte is the sign of growth. A file that came out shorter passes, and size
    // below takes the count actually read.
    if (!file.ReadInto(state_->buffer.get(), length + 1, read, why) || read > length)
    {
        error_ = "Unable to read file " + name + (read > length ? ": it grew while it was read" : ": " + why);
        return false;
    }
    state_->size = read;
    if (!LooksLikeFbx(state_->Bytes()))
    {
        error_ = "File is not an FBX file: " + name;
        state_->size = 0;
        return false;
    }
    state_->open = true;
    return true;
}

// The steps run from cheap checks to costly work, and each failure returns with the scene empty,
// as it is cleared on entry and again on a stop. The file stays open afterwards, so it can be
// imported again.
bool FbxManager::Import(Scene& scene, const StopRequest& stop)
{
    scene.Clear();
    stackCount_ = 0;
    stopped_ = false;
    if (!state_->open)
    {
        error_ = "No file is open";
        return false;
    }
    const auto stopNow = [&]
    {
        // An empty request is not called, and counts as no stop. The lambda clears the scene, but
        // releasing assimp's scene is left to the places that have one.
        stopped_ = stop && stop();
        if (stopped_)
        {
            error_ = "The read was stopped";
            scene.Clear();
        }
        return stopped_;
    };
    if (stopNow())
    {
        return false;
    }
    // The scanner walks the whole record structure first, so a truncated or malformed file is refused
    // before the reader sees it.
    const ScanResult scan = FbxClassScanner::Scan(state_->Bytes(), stop);
    // Must come before the parsed test: a stopped scan also reports parsed false, and would
    // otherwise be given the message for a malformed file.
    if (stopNow())
    {
        return false;  // the scan may have ended part-way
    }
    if (!scan.parsed)
    {
        error_ = "The file is truncated or its records are malformed";
        return false;
    }
    if (!scan.refusal.empty())
    {
        error_ = "The file cannot be read: " + scan.refusal;
        return false;
    }
    Assimp::Importer& importer = state_->importer;
    // Flags of 0 ask for no post-processing, so polygons are not split into triangles. The hint
    // selects the FBX reader, as there is no file name to judge by.
    const aiScene* source = importer.ReadFileFromMemory(state_->buffer.get(), state_->size, 0, "fbx");
    if (stopNow())
    {
        importer.FreeScene();
        return false;
    }
    if (source == nullptr || source->mRootNode == nullptr)
    {
        // The text is copied out before FreeScene resets the importer.
        error_ = importer.GetErrorString();
        if (error_.empty())
        {
            error_ = "The file could not be read";
        }
        importer.FreeScene();
        return false;
    }
    ReadGlobalSettings(source->mMetaData, scene.settings);
    std::vector<const aiNode*> nodeSources;
    std::vector<int> nodeModels;
    ModelMatcher matcher(scan);
    AddNodes(source->mRootNode, -1, -1, scene, scan, matcher, nodeSources, nodeModels, 0);

    // Materials: in file order from the scanner when it could read the file, else in assimp's order.
    std::vector<int> materialOf(source->mNumMaterials, -1);
    if (scan.valid)
    {
        scene.materials = scan.materials;
        for (unsigned m = 0; m < source->mNumMaterials; ++m)
        {
            const std::string name = source->mMaterials[m]->GetName().C_Str();
            for (std::size_t i = 0; i < scene.materials.size(); ++i)
            {
                if (scene.materials[i].name == name)
                {
                    materialOf[m] = static_cast<int>(i);
                    break;
                }
            }
        }
        // nodeModels has one entry per scene node. Slots come from the scanned model, so they
        // include materials that no mesh of the node uses.
        for (std::size_t index = 0; index < scene.nodes.size(); ++index)
        {
            if (nodeModels[index] >= 0)
            {
                scene.nodes[index].materials =
                    scan.models[static_cast<std::size_t>(nodeModels[index])].materials;
            }
        }
    }
    else
    {
        for (unsigned m = 0; m < source->mNumMaterials; ++m)
        {
            const std::string name = source->mMaterials[m]->GetName().C_Str();
            // The placeholder material assimp adds for meshes without one gets no entry, so such
            // sections end up with material -1.
            if (name != AI_DEFAULT_MATERIAL_NAME)
            {
                materialOf[m] = static_cast<int>(scene.materials.size());
                scene.materials.push_back(Material{name, {}});
            }
        }
    }

    // Walks nodes rather than meshes, so a mesh used by two nodes yields two sections, one for
    // each node.
    for (std::size_t index = 0; index < nodeSources.size(); ++index)
    {
        const aiNode* aiNodePointer = nodeSources[index];
        for (unsigned i = 0; i < aiNodePointer->mNumMeshes; ++i)
        {
            const unsigned meshIndex = aiNodePointer->mMeshes[i];
            if (meshIndex >= source->mNumMeshes)
            {
                continue;
            }
            if (stopNow())
            {
                importer.FreeScene();
                return false;
            }
            const aiMesh& mesh = *source->mMeshes[meshIndex];
            MeshSection section = ReadSection(mesh);
            section.node = static_cast<int>(index);
            section.material = mesh.mMaterialIndex < materialOf.size() ? materialOf[mesh.mMaterialIndex] : -1;
            // Materials may share a name too: the node's own slot of that name is the one it uses.
            if (section.material >= 0)
            {
                const std::string& name = scene.materials[static_cast<std::size_t>(section.material)].name;
                // With materials 0 and 3 both named "Steel", the lookup by name above gives 0; a
                // node whose slots are 2 and 3 is corrected to 3 here. Without a matching slot the
                // first result stands.
                for (const int slot : scene.nodes[index].materials)
                {
                    if (scene.materials[static_cast<std::size_t>(slot)].name == name)
                    {
                        section.material = slot;
                        break;
                    }
                }
            }
            scene.nodes[index].sections.push_back(static_cast<int>(scene.sections.size()));
            scene.sections.push_back(std::move(section));
        }
    }
    // Without the scanner's connections, a node's slots are rebuilt from its sections, one entry
    // for each section that has a material. This has to follow the loop that creates the sections.
    if (!scan.valid)
    {
        for (Node& node : scene.nodes)
        {
            for (int s : node.sections)
            {
                const int material = scene.sections[static_cast<std::size_t>(s)].material;
                if (material >= 0)
                {
                    node.materials.push_back(material);
                }
            }
        }
    }

    stackCount_ = static_cast<int>(source->mNumAnimations);
    if (source->mNumAnimations > 0)
    {
        ReadTake(*source, scan, scene);
    }
    // From here on the pointers in nodeSources no longer refer to anything, so nothing below may
    // use them.
    importer.FreeScene();
    return true;
}

// Keeps the buffer and its capacity for the next file. Calling it with nothing open changes
// nothing.
void FbxManager::Close()
{
    state_->size = 0;
    state_->open = false;
}
}  // namespace Kiv::Fbx
