#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math/Vector3.h"
#include "engine/world/Component.h"
#include "engine/world/IntersectsFrustum.h"

class Mesh;
class Material;

// Attaches a mesh and its materials to an actor and keeps the world-space box that culling and the octree
// use. Resolving meshes and materials from a level record, and the render keys, come with the renderer's
// mesh library; until then Init leaves the component without a mesh, as it does when that library is
// missing.
class MeshComponent : public Component
{
public:
    explicit MeshComponent(Actor* owner);
    // A mesh handed over directly. The mesh's local box comes with it until the renderer's Mesh carries
    // its own bounds.
    MeshComponent(Actor* owner, std::shared_ptr<Mesh> mesh, const BoxBounds& meshLocalBounds);
    ~MeshComponent() override;

    // Recomputed from the mesh's local box and the actor's transform after the actor's position moved by
    // more than 1e-4 on an axis; a rotation or scale change alone keeps the previous box.
    const BoxBounds& GetWorldBounds();
    CommonUtilities::Vector3<float> GetBoundsSize();
    CommonUtilities::Vector3<float> GetBoundsCenter();
    const std::shared_ptr<Mesh>& GetMesh() const { return mesh; }
    // An index at or beyond the material list's size changes nothing.
    void SetMaterial(std::uint32_t slot, std::shared_ptr<Material> material);
    const std::vector<std::shared_ptr<Material>>& GetMaterials() const { return materials; }

    std::vector<std::uint64_t> renderKeys;
    std::uint32_t renderFlags = 0;

private:
    BoxBounds worldBounds{};
    CommonUtilities::Vector3<float> boundsPosition;
    bool boundsDirty = true;
    std::shared_ptr<Mesh> mesh;
    std::vector<std::shared_ptr<Material>> materials;
    bool hasLocalBounds = false;
    BoxBounds localBounds{};
};
