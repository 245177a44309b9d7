#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/fbx/FbxMatrix.h"

namespace Kiv::Fbx
{
// Node attribute types, numbered as the importer's records expect them.
enum class NodeType : std::uint8_t
{
    None = 0,  // no attribute (the root) or an attribute of another kind
    Null = 1,
    Skeleton = 3,
    Mesh = 4,
    LodGroup = 18,
};

struct Vector4
{
    double x = 0.0, y = 0.0, z = 0.0, w = 0.0;
};

// One skin cluster: the joint node it follows, the mesh's bind transform relative to that node (translation
// in row 3) and the weights it gives to the section's vertices.
struct SkinCluster
{
    std::string linkName;
    Matrix meshRelativeToLink;
    std::vector<std::pair<std::uint32_t, float>> weights;  // vertex index, weight
};

// The polygons of one mesh node that use one material. Vertices are stored per polygon vertex: every
// attribute array is either empty (the file has no such element) or holds one entry per vertex.
struct MeshSection
{
    int node = -1;
    int material = -1;  // index into Scene::materials, -1 for none
    std::vector<Vector4> positions;
    std::vector<Vector4> normals;
    std::vector<Vector4> tangents;
    std::vector<Vector4> binormals;
    std::array<std::vector<std::array<double, 2>>, 4> uvSets;
    std::array<std::vector<std::array<float, 4>>, 4> colourSets;
    std::vector<std::uint32_t> polygonOffsets;   // polygon p spans [offsets[p], offsets[p + 1])
    std::vector<std::uint32_t> polygonVertices;  // vertex indices
    std::vector<SkinCluster> clusters;

    std::size_t PolygonCount() const { return polygonOffsets.empty() ? 0 : polygonOffsets.size() - 1; }
    std::uint32_t PolygonSize(std::size_t polygon) const
    {
        return polygonOffsets[polygon + 1] - polygonOffsets[polygon];
    }
    std::size_t UvSetCount() const;
    std::size_t ColourSetCount() const;
};

struct TextureRef
{
    std::string fileName;
    std::string relativeFileName;
    bool layered = false;  // the channel goes through a layered texture
};

struct Material
{
    std::string name;
    std::vector<std::pair<std::string, TextureRef>> channels;  // FBX property name ("DiffuseColor"), texture

    const TextureRef* FindChannel(std::string_view property) const;
};

struct Node
{
    std::string name;
    NodeType type = NodeType::None;
    int parent = -1;
    std::vector<int> children;
    Matrix local;                       // rest transform relative to the parent
    std::vector<int> sections;          // mesh sections of this node
    std::vector<int> materials;         // the node's material slots, as indices into Scene::materials
    std::vector<double> lodThresholds;  // LOD groups: the switch distances between levels
    int channel = -1;                   // animation channel of the first take, -1 when not animated
};

struct VectorKey
{
    double time;
    std::array<double, 3> value;
};

struct RotationKey
{
    double time;
    std::array<double, 4> value;  // w, x, y, z
};

struct Channel
{
    std::vector<VectorKey> positions;
    std::vector<RotationKey> rotations;
    std::vector<VectorKey> scalings;
};

struct Take
{
    std::string name;
    double framesPerSecond = 30.0;
    double ticksPerSecond = 30.0;  // unit of the key times
    double startSeconds = 0.0;
    double stopSeconds = 0.0;
    std::vector<Channel> channels;
};

// Axis and unit settings as the file states them.
struct GlobalSettings
{
    int upAxis = 1, upAxisSign = 1;
    int frontAxis = 2, frontAxisSign = -1;
    int coordAxis = 0, coordAxisSign = 1;
    int originalUpAxis = -1;
    double unitScaleFactor = 1.0;  // centimetres per file unit
    double originalUnitScaleFactor = 1.0;
    int timeMode = 0;
    double customFrameRate = -1.0;
};

// A whole imported file. Node 0 is the root.
class Scene
{
public:
    GlobalSettings settings;
    std::vector<Node> nodes;
    std::vector<MeshSection> sections;
    std::vector<Material> materials;
    std::vector<Take> takes;

    void Clear();

    // The first node of that name, -1 when none.
    int FindNodeByName(std::string_view name) const;

    // Transforms at a time (seconds from the take's start), after the conversions applied so far.
    Matrix EvaluateLocalTransform(int node, double seconds) const;
    Matrix EvaluateGlobalTransform(int node, double seconds) const;

    // Scales positions, translations and bind transforms by the factor (file units to target units).
    void ConvertUnits(double factor);
    // Re-expresses everything in the engine's axes: X right, Y up, Z forward (left-handed).
    void ConvertAxesToEngine();
    // Splits every polygon of more than three vertices into a fan of triangles. Always succeeds.
    bool Triangulate();

    // Tangents and binormals from normals and UV set 0; false when the section has neither.
    static bool GenerateTangents(MeshSection& section);

    // The signed permutation from the file's axes to the engine's axes (row-vector form).
    static Matrix AxisConversion(const GlobalSettings& settings);

private:
    Matrix ConvertMatrix(const Matrix& raw) const;

    double unitFactor_ = 1.0;
    Matrix axis_;
    Matrix axisInverse_;
    bool axisConverted_ = false;
};
}  // namespace Kiv::Fbx
