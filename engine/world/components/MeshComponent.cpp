#include "engine/world/components/MeshComponent.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/world/Actor.h"

MeshComponent::MeshComponent(Actor* owner) : Component(owner) {}

MeshComponent::MeshComponent(Actor* owner, std::shared_ptr<Mesh> mesh, const BoxBounds& meshLocalBounds)
    : Component(owner),
      boundsPosition(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                     std::numeric_limits<float>::max()),
      mesh(std::move(mesh)),
      hasLocalBounds(true),
      localBounds(meshLocalBounds)
{
}

MeshComponent::~MeshComponent() = default;

const BoxBounds& MeshComponent::GetWorldBounds()
{
    const CommonUtilities::Matrix4x4<float>& transform = owner->transform;
    const CommonUtilities::Vector3<float> position = transform.GetPosition();
    if (std::fabs(position.x - boundsPosition.x) > 1e-4f ||
        std::fabs(position.y - boundsPosition.y) > 1e-4f || std::fabs(position.z - boundsPosition.z) > 1e-4f)
    {
        boundsDirty = true;
        boundsPosition = position;
    }
    if (boundsDirty && hasLocalBounds)
    {
        const CommonUtilities::Vector3<float>& lo = localBounds.min;
        const CommonUtilities::Vector3<float>& hi = localBounds.max;
        BoxBounds box{transform.TransformPoint(lo), transform.TransformPoint(lo)};
        for (int corner = 1; corner < 8; ++corner)
        {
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
    const BoxBounds& box = GetWorldBounds();
    return box.max - box.min;
}

CommonUtilities::Vector3<float> MeshComponent::GetBoundsCenter()
{
    const BoxBounds& box = GetWorldBounds();
    return (box.min + box.max) / 2.0f;
}

void MeshComponent::SetMaterial(std::uint32_t slot, std::shared_ptr<Material> material)
{
    if (slot < materials.size())
    {
        materials[slot] = std::move(material);
    }
}
