#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math/Vector3.h"
#include "engine/world/Component.h"
#include "engine/world/IntersectsFrustum.h"
#include "engine/world/level/ComponentRecords.h"

class Mesh;
class Material;

// Attaches a mesh and its materials to an actor, with one render key per submesh, and keeps the
// world-space box that culling and the octree use. Meshes come from the mesh library by the level record's
// content path; without that library, or for a path that names no model, the component stays empty.
class MeshComponent : public Component
{
public:
    explicit MeshComponent(Actor* owner);
    // A mesh handed over directly, with as many empty material slots as the mesh uses.
    MeshComponent(Actor* owner, std::shared_ptr<Mesh> mesh);
    ~MeshComponent() override;

    // Static and skeletal mesh records (kinds 1 and 2): the mesh, then its materials and render keys.
    void Init(const ComponentRecord& record) override;

    // Recomputed from the mesh's bounds and the actor's transform after the actor's position moved by
    // more than 1e-4 on an axis; a rotation or scale change alone keeps the previous box.
    const BoxBounds& GetWorldBounds();
    CommonUtilities::Vector3<float> GetBoundsSize();
    CommonUtilities::Vector3<float> GetBoundsCenter();
    const std::shared_ptr<Mesh>& GetMesh() const { return mesh; }
    // An index at or beyond the material list's size changes nothing.
    void SetMaterial(std::uint32_t slot, std::shared_ptr<Material> material);
    const std::vector<std::shared_ptr<Material>>& GetMaterials() const { return materials; }

    // The record's mesh: a built-in shape by its mesh name for "/Engine/BasicShapes" paths, else the model
    // under "Meshes/" named by the content path from its 14th character on. None without a mesh library.
    static std::shared_ptr<Mesh> ResolveMesh(const MeshComponentRecord& record);
    // Appends the library's material of each name (the default material for names that do not load) and
    // sets the flags to the OR of their render flags when that is not 0. Triplanar materials get their
    // dithering turned off. Nothing without a mesh library.
    static void ResolveMaterials(const RecordTextList& names,
                                 std::vector<std::shared_ptr<Material>>& resolved, std::uint32_t& flags);
    // Equal keys mean the same mesh object, submesh index and material name.
    static std::uint64_t RenderKey(const Mesh* mesh, std::size_t submesh, std::string_view materialName);
    // One key per submesh, with the record's material name of the submesh's slot (slot 0 when the slot is
    // not below the number of resolved materials).
    static void BuildRenderKeys(const Mesh& mesh, const RecordTextList& materialNames,
                                std::size_t resolvedMaterials, std::vector<std::uint64_t>& keys);

    std::vector<std::uint64_t> renderKeys;
    std::uint32_t renderFlags = 0;

private:
    BoxBounds worldBounds{};
    CommonUtilities::Vector3<float> boundsPosition;
    bool boundsDirty = true;
    std::shared_ptr<Mesh> mesh;
    std::vector<std::shared_ptr<Material>> materials;
};
