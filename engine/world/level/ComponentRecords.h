#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <memory_resource>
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

// The text of component records. A level holds tens of thousands of these strings, so the level reader
// keeps them with the records in one block of memory per level (see LevelRecordArena); a record made
// anywhere else uses the ordinary heap. A copy of a record always uses the ordinary heap.
using RecordText = std::pmr::string;
using RecordTextList = std::pmr::vector<std::pmr::string>;

// What every component record starts with. Records are plain data, read once and not changed afterwards.
struct ComponentRecord
{
    using allocator_type = std::pmr::polymorphic_allocator<>;

    ComponentRecord() = default;
    explicit ComponentRecord(const allocator_type& allocator)
        : name(allocator), effectName(allocator), tags(allocator)
    {
    }
    virtual ~ComponentRecord() = default;

    RecordText name;
    std::int32_t kind = 0;
    RecordText effectName;  // in the mesh records of a visual-effect group: the effect component's name
    RecordTextList tags;
    CommonUtilities::Matrix4x4<float> transform;
};

struct LightComponentRecord : ComponentRecord
{
    using ComponentRecord::ComponentRecord;

    std::array<float, 4> color{};
    float intensity = 0.0f;
    float attenuationRadius = 1.0f;
    float innerConeAngle = 0.0f;
    float outerConeAngle = 0.0f;
};

struct MeshComponentRecord : ComponentRecord
{
    MeshComponentRecord() = default;
    explicit MeshComponentRecord(const allocator_type& allocator)
        : ComponentRecord(allocator), mesh(allocator), contentPath(allocator), materials(allocator)
    {
        materials.emplace_back(DefaultMaterial);
    }
    // With materials read from a file: the default list is then never built.
    explicit MeshComponentRecord(RecordTextList materialList, const allocator_type& allocator = {})
        : ComponentRecord(allocator),
          mesh(allocator),
          contentPath(allocator),
          materials(std::move(materialList), allocator)
    {
    }

    static constexpr const char* DefaultMaterial = "Materials/M_Default.json";

    RecordText mesh;
    RecordText contentPath;  // the editor's content reference, unchanged
    RecordTextList materials{DefaultMaterial};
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
    using ComponentRecord::ComponentRecord;

    std::vector<VFXGroupRecord> groups;
};

struct NodeScriptComponentRecord : ComponentRecord
{
    NodeScriptComponentRecord() = default;
    explicit NodeScriptComponentRecord(const allocator_type& allocator)
        : ComponentRecord(allocator), scriptName(allocator)
    {
    }

    RecordText scriptName;
};

struct ParticleSystemComponentRecord : ComponentRecord
{
    ParticleSystemComponentRecord() = default;
    explicit ParticleSystemComponentRecord(const allocator_type& allocator)
        : ComponentRecord(allocator), particleName(allocator), particleFile(allocator)
    {
    }

    RecordText particleName;
    RecordText particleFile;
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
    explicit PhysXComponentRecord(const allocator_type& allocator)
        : ComponentRecord(allocator), physicsMaterial(DefaultMaterial, allocator), mesh(allocator)
    {
        kind = PhysXBodyKind;
    }

    static constexpr const char* DefaultMaterial = "PM_Default";

    RecordText physicsMaterial = DefaultMaterial;
    RecordText mesh;  // mapped to an asset path
    std::array<float, 3> boxSize{};
    float radius = 0.0f;
    float halfHeight = 0.0f;
    float density = 1.0f;
    bool useGravity = true;
    PhysXActorType actorType = PhysXActorType::Unknown;
    PhysXGeometryType geometryType = PhysXGeometryType::Unknown;
};
