#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math/Matrix4x4.h"

// Kinds of component records, as the level reader chooses them.
enum ComponentRecordKind : std::int32_t
{
    StaticMeshKind = 1,
    SkeletalMeshKind = 2,
    PointLightKind = 3,
    SpotLightKind = 4,
    DirectionalLightKind = 5,
    ParticleSystemKind = 7,
    PhysXBodyKind = 8,
    NodeScriptKind = 9,
    VisualEffectKind = 666,
};

// What every component record starts with. Records are plain data, read once and not changed afterwards.
struct ComponentRecord
{
    virtual ~ComponentRecord() = default;

    std::string name;
    std::int32_t kind = 0;
    std::string effectName;  // in the mesh records of a visual-effect group: the effect component's name
    std::vector<std::string> tags;
    CommonUtilities::Matrix4x4<float> transform;
};

struct LightComponentRecord : ComponentRecord
{
    std::array<float, 4> color{};
    float intensity = 0.0f;
    float attenuationRadius = 1.0f;
    float innerConeAngle = 0.0f;
    float outerConeAngle = 0.0f;
};

struct MeshComponentRecord : ComponentRecord
{
    MeshComponentRecord() = default;
    // With materials read from a file: the default list is then never built.
    explicit MeshComponentRecord(std::vector<std::string> materialList) : materials(std::move(materialList))
    {
    }

    std::string mesh;
    std::string contentPath;  // the editor's content reference, unchanged
    std::vector<std::string> materials{"Materials/M_Default.json"};
};

struct VFXGroupRecord
{
    std::string name;
    std::vector<std::shared_ptr<MeshComponentRecord>> meshes;
    float totalTime = 1.0f;
    float timeScale = 1.0f;
    bool activeByDefault = false;
    bool looping = false;
};

struct VFXComponentRecord : ComponentRecord
{
    std::vector<VFXGroupRecord> groups;
};

struct NodeScriptComponentRecord : ComponentRecord
{
    std::string scriptName;
};

struct ParticleSystemComponentRecord : ComponentRecord
{
    std::string particleName;
    std::string particleFile;
};

enum class PhysXActorType : std::uint8_t
{
    Static = 0,
    Dynamic = 1,
    Kinematic = 2,
    Trigger = 3,
    Unknown = 4,
};

enum class PhysXGeometryType : std::uint8_t
{
    Sphere = 0,
    Capsule = 1,
    Box = 2,
    ConvexMesh = 3,
    TriangleMesh = 4,
    Unknown = 6,
};

struct PhysXComponentRecord : ComponentRecord
{
    PhysXComponentRecord() { kind = PhysXBodyKind; }

    std::string physicsMaterial = "PM_Default";
    std::string mesh;  // mapped to an asset path
    std::array<float, 3> boxSize{};
    float radius = 0.0f;
    float halfHeight = 0.0f;
    float density = 1.0f;
    bool useGravity = true;
    PhysXActorType actorType = PhysXActorType::Unknown;
    PhysXGeometryType geometryType = PhysXGeometryType::Unknown;
};
