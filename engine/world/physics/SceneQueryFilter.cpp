/*
 * Decides whether one body takes part in a scene query, with the cheap state and kind checks
 * before the owner is looked at.
 */
#include "engine/world/physics/SceneQueryFilter.h"

#include "engine/world/physics/ActorLink.h"
#include "engine/world/physics/PhysicsObject.h"
#include "engine/world/physics/QueryActorFilter.h"

namespace Kiv
{
bool SceneQueryFilter::Blocks(const PhysicsObject& object) const
{
    if (!object.IsCollisionEnabled() || object.IsTrigger())
    {
        return false;
    }
    if (object.IsStaticKind() ? (queryFlags & QueryFlag::Static) == 0
                              : (queryFlags & QueryFlag::Dynamic) == 0)
    {
        return false;
    }
    Actor* owner = object.GetOwner();
    if (filterMode == 0)
    {
        // The null test comes first because an ownerless body would otherwise equal a null ignore
        // and be hidden.
        return ignore == nullptr || ignore != owner;
    }
    const auto* filter = static_cast<const QueryActorFilter*>(ignore);
    if (filter == nullptr)
    {
        return true;
    }
    if (filter->ignoredActor != nullptr && filter->ignoredActor == owner)
    {
        return false;
    }
    // Bodies without an owner have no archetype to test, so they block whatever the mask says.
    return owner == nullptr || ActorLink::ArchetypeInMask(owner, filter->archetypeMask);
}
}  // namespace Kiv
