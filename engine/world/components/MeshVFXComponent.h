#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math/Matrix4x4.h"
#include "engine/world/Component.h"

class Material;
class Mesh;

// One mesh of a visual-effect group, ready to draw.
struct MeshVFXMeshState
{
    std::shared_ptr<Mesh> mesh;
    std::vector<std::shared_ptr<Material>> materials;
    std::vector<std::uint64_t> renderKeys;
    std::uint16_t renderFlags = 0;
};

// One group of a visual effect: its clock and the meshes it shows.
struct MeshVFXGroupState
{
    float totalTime = 1.0f;  // seconds
    float time = 0.0f;       // seconds into the group
    float progress = 0.0f;   // time / total time
    float timeScale = 1.0f;
    bool playing = false;
    bool looping = false;
    bool follow = false;  // copy the follow source's transform at every update
    CommonUtilities::Matrix4x4<float> transform;
    const CommonUtilities::Matrix4x4<float>* followSource = nullptr;
    std::vector<MeshVFXMeshState> meshes;
};

// The mesh groups of a level's visual-effect record (kind 666), each with its own clock. Effect and
// gameplay code start groups and make them follow a transform.
class MeshVFXComponent : public Component
{
public:
    explicit MeshVFXComponent(Actor* owner);
    ~MeshVFXComponent() override;

    // One group state per group of the record (a later group of the same name replaces an earlier one),
    // with the meshes that resolve.
    void Init(const ComponentRecord& record) override;
    // Advances every playing group: a looping group wraps, another stops at its end. A group whose total
    // time is not above 0 has finished at once.
    void Update(float deltaSeconds) override;

    std::unordered_map<std::string, MeshVFXGroupState>& GetGroups() { return groups; }
    MeshVFXGroupState* FindGroup(const std::string& name);

private:
    std::unordered_map<std::string, MeshVFXGroupState> groups;
};
