/*
 * Passes trigger events, poses and mask tests on to actors; the functions keep no state, and the
 * actor they work on must not be null.
 */
#include "engine/world/physics/ActorLink.h"

#include "engine/world/Actor.h"
#include "engine/world/CollisionInfo.h"

namespace Kiv::ActorLink
{
void TriggerEnter(Actor* actor, Actor* other)
{
    CollisionInfo info{};
    info.other = other;
    info.trigger = 1;
    actor->OnCollisionEnter(info);
}

void TriggerExit(Actor* actor, Actor* other)
{
    CollisionInfo info{};
    info.other = other;
    info.trigger = 1;
    actor->OnCollisionExit(info);
}

void WritePose(Actor* actor, const PhysicsPose& pose)
{
    // The rotation rows are the pose's rotated axes (not their transpose), each scaled by the actor's scale.
    CommonUtilities::Matrix4x4<float> m = PoseToMatrix(pose);
    const float scale[3] = {actor->scale.x, actor->scale.y, actor->scale.z};
    for (int row = 0; row < 3; ++row)
    {
        // Only the upper 3x3 part is scaled, so the position stays as the pose gave it.
        for (int column = 0; column < 3; ++column)
        {
            m(row, column) *= scale[row];
        }
    }
    actor->transform = m;
}

bool ArchetypeInMask(const Actor* actor, std::uint16_t mask)
{
    // Archetype 3 passes with mask 0x0008; values from 16 up have no bit in the mask and fail
    // before the shift.
    const auto bit = static_cast<unsigned>(actor->archetype);
    return bit < 16 && (mask & (1u << bit)) != 0;
}
}  // namespace Kiv::ActorLink
