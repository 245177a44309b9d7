/*
 * Answers whether two capsules collide by going from each capsule to its actor and on to that
 * actor's controller component. A missing link on either side counts as no collision.
 */
#include "engine/world/components/ControllerFilterCallback.h"

#include "engine/world/Actor.h"
#include "engine/world/components/PhysXCharacterControllerComponent.h"
#include "engine/world/physics/CapsuleController.h"

namespace Kiv
{
bool ControllerFilterCallback::filter(const CapsuleController& a, const CapsuleController& b)
{
    Actor* first = a.GetOwner();
    Actor* second = b.GetOwner();
    if (first == nullptr || second == nullptr)
    {
        return false;
    }
    const auto* one = first->GetComponent<PhysXCharacterControllerComponent>();
    const auto* two = second->GetComponent<PhysXCharacterControllerComponent>();
    // The null tests must stay in front, because the later terms read through both pointers.
    return one != nullptr && two != nullptr && first->IsActive() && second->IsActive() &&
           one->GetCollideWithControllers() && two->GetCollideWithControllers();
}
}  // namespace Kiv
