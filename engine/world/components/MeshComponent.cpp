/*
 * Gives an actor a mesh with its materials and prepares what drawing and culling need. Init finds
 * the mesh and materials of a level record through the mesh library, then derives one render key
 * per submesh from both; a record without a usable mesh changes nothing. The world box is separate
 * from that path: it is computed on request from the owner's transform and cached until the actor
 * moves or the box is marked dirty.
 */
#include "engine/world/components/MeshComponent.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/core/Fnv1a.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/AsciiCase.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/world/Actor.h"
#include "engine/world/level/ComponentRecords.h"

MeshComponent::MeshComponent(Actor* owner) : Component(owner) {}

// The starting bounds position is one no actor has, so the first bounds request counts as a move
// and computes the box. The parameter hides the member and is moved from, hence this->mesh, which
// must be initialised before materials. Each slot starts as a null material; without a mesh there
// are no slots.
MeshComponent::MeshComponent(Actor* owner, std::shared_ptr<Mesh> mesh)
    : Component(owner),
      boundsPosition(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                     std::numeric_limits<float>::max()),
      mesh(std::move(mesh)),
      materials(this->mesh ? this->mesh->materialSlotCount : 0)
{
}

MeshComponent::~MeshComponent() = default;

std::shared_ptr<Mesh> MeshComponent::ResolveMesh(const MeshComponentRecord& record)
{
    Kiv::MeshLibrary* library = Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>();
    if (library == nullptr)
    {
        return nullptr;
    }
    const RecordText& path = record.contentPath;
    if (path.starts_with("/Engine/"))
    {
        // Basic shapes are looked up by the record's mesh name instead of a path; other engine
        // content gives no mesh.
        return path.starts_with("/Engine/BasicShapes") ? library->GetMesh(std::string(record.mesh)) : nullptr;
    }
    // The editor's content root and first folder ("/Game/Meshes/") stand for the models folder.
    constexpr std::size_t EditorPrefix = 13;
    // A shorter path would put substr out of range. "/Game/Meshes/Props/Crate" loses 13 characters
    // and becomes "Meshes/Props/Crate".
    if (path.size() < EditorPrefix)
    {
        return nullptr;
    }
    return library->GetMesh(ResolveAssetPath("Meshes/" + path.substr(EditorPrefix)).string());
}

// The key contains the mesh's address, so it identifies a mesh only within one run and while that
// mesh lives.
std::uint64_t MeshComponent::RenderKey(const Mesh* keyMesh, std::size_t submesh,
                                       std::string_view materialName)
{
    const auto address = reinterpret_cast<std::uintptr_t>(keyMesh);
    char bytes[8];
    for (std::size_t i = 0; i < 8; ++i)
    {
        // Bytes are taken from the lowest up, so the hash input does not depend on the machine's
        // byte order.
        bytes[i] = static_cast<char>((static_cast<std::uint64_t>(address) >> (8 * i)) & 0xFF);
    }
    const std::uint64_t meshHash = Fnv1a(std::string_view(bytes, 8));
    // Doubling moves the submesh number to bit 32 and above: submeshes 0 and 1 with the same mesh
    // and material differ in bit 32.
    return meshHash ^ (((static_cast<std::uint64_t>(submesh) << 31) ^ Fnv1a(materialName)) * 2);
}

void MeshComponent::ResolveMaterials(const RecordTextList& names,
                                     std::vector<std::shared_ptr<Material>>& resolved, std::uint32_t& flags)
{
    Kiv::MeshLibrary* library = Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>();
    if (library == nullptr)
    {
        return;
    }
    std::uint32_t accumulated = 0;
    for (const RecordText& name : names)
    {
        std::shared_ptr<Material> material = library->GetMaterial(std::string(name));
        if (!material)
        {
            // A name the library does not know adds neither a material nor flags.
            continue;
        }
        // Triplanar materials are drawn without dithering; the material is shared, so every user sees it.
        if (name.size() > 8 && LowerCaseAscii(name).find("triplanar") != std::string::npos)
        {
            material->SetUint("ShouldDither", 0);  // nothing for a material without that parameter
        }
        accumulated |= material->GetRenderFlags();
        resolved.push_back(std::move(material));
    }
    // Flags of all found materials are combined, so 1 and 4 give 5. When none has a flag, the
    // caller's value is kept.
    if (accumulated != 0)
    {
        flags = accumulated;
    }
}

void MeshComponent::Init(const ComponentRecord& record)
{
    if (record.kind != StaticMeshKind && record.kind != SkeletalMeshKind)
    {
        return;
    }
    const auto* meshRecord = dynamic_cast<const MeshComponentRecord*>(&record);
    if (meshRecord == nullptr)
    {
        return;
    }
    // Held in a local until it is known to exist, so a failed lookup keeps the earlier mesh,
    // materials and keys.
    std::shared_ptr<Mesh> found = ResolveMesh(*meshRecord);
    if (!found)
    {
        return;
    }
    mesh = std::move(found);
    ResolveMaterials(meshRecord->materials, materials, renderFlags);

    // Has to come last: the keys need the new mesh, and the number of materials limits the valid
    // slots.
    BuildRenderKeys(*mesh, meshRecord->materials, materials.size(), renderKeys);
}

void MeshComponent::BuildRenderKeys(const Mesh& keyMesh, const RecordTextList& materialNames,
                                    std::size_t resolvedMaterials, std::vector<std::uint64_t>& keys)
{
    keys.clear();
    keys.reserve(keyMesh.submeshes.size());
    for (std::size_t i = 0; i < keyMesh.submeshes.size(); ++i)
    {
        std::int32_t slot = keyMesh.submeshes[i].MaterialIndex;
        // A negative or too large slot falls back to the first material: index 5 with three
        // materials becomes 0.
        if (slot < 0 || static_cast<std::size_t>(slot) >= resolvedMaterials)
        {
            slot = 0;
        }
        // With no material names at all even slot 0 has none, and the key is made from an empty
        // name. A key is still added, so keys[i] belongs to submesh i.
        const std::string_view name = static_cast<std::size_t>(slot) < materialNames.size()
                                          ? std::string_view(materialNames[static_cast<std::size_t>(slot)])
                                          : std::string_view();
        keys.push_back(RenderKey(&keyMesh, i, name));
    }
}

const BoxBounds& MeshComponent::GetWorldBounds()
{
    const CommonUtilities::Matrix4x4<float>& transform = owner->transform;
    const CommonUtilities::Vector3<float> position = transform.GetPosition();
    // Compared with the position stored at the last detected move, not the last call, so slow
    // drift adds up until it passes the tolerance.
    if (std::fabs(position.x - boundsPosition.x) > 1e-4f ||
        std::fabs(position.y - boundsPosition.y) > 1e-4f || std::fabs(position.z - boundsPosition.z) > 1e-4f)
    {
        boundsDirty = true;
        boundsPosition = position;
    }
    // Without a mesh the stored box is returned and the dirty mark stays, so the box is computed
    // once a mesh is there.
    if (boundsDirty && mesh)
    {
        const CommonUtilities::Vector3<float> lo{mesh->bounds.min[0], mesh->bounds.min[1],
                                                 mesh->bounds.min[2]};
        const CommonUtilities::Vector3<float> hi{mesh->bounds.max[0], mesh->bounds.max[1],
                                                 mesh->bounds.max[2]};
        // Corner 0 seeds both ends, so the box never includes a point outside the mesh's own
        // corners.
        BoxBounds box{transform.TransformPoint(lo), transform.TransformPoint(lo)};
        for (int corner = 1; corner < 8; ++corner)
        {
            // Each bit of the number picks one axis: corner 5, binary 101, is hi.x, lo.y, hi.z.
            // All eight are needed because a rotation can make any of them the outermost.
            const CommonUtilities::Vector3<float> p = transform.TransformPoint(
                {(corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z});
            box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
            box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
        }
        worldBounds = box;
        boundsDirty = false;
    }
    return worldBounds;
}

CommonUtilities::Vector3<float> MeshComponent::GetBoundsSize()
{
    // Going through GetWorldBounds refreshes a stale box before it is measured.
    const BoxBounds& box = GetWorldBounds();
    return box.max - box.min;
}

CommonUtilities::Vector3<float> MeshComponent::GetBoundsCenter()
{
    const BoxBounds& box = GetWorldBounds();
    // The midpoint of the world box, not the actor's position: ends 2 and 6 give 4.
    return (box.min + box.max) / 2.0f;
}

void MeshComponent::SetMaterial(std::uint32_t slot, std::shared_ptr<Material> material)
{
    // A slot past the end is ignored, so the list never grows here. Render keys and flags are left
    // as they were.
    if (slot < materials.size())
    {
        materials[slot] = std::move(material);
    }
}
