/*
 * Reads and writes an actor's position through its rigid body when it has one, otherwise through
 * its transform.
 */
#include "engine/script/ScriptActorAccess.h"

#include "engine/world/Actor.h"
#include "engine/world/components/RigidBodyComponent.h"

namespace Kiv::Script
{
ScriptTypes::Vector3 GetActorPosition(Actor& actor)
{
    if (const RigidBodyComponent* body = actor.GetComponent<RigidBodyComponent>())
    {
        CommonUtilities::Matrix4x4<float> pose;
        body->GetTransform(pose);
        return pose.GetPosition();
    }
    return actor.transform.GetPosition();
}

void SetActorPosition(Actor& actor, const ScriptTypes::Vector3& position)
{
    if (RigidBodyComponent* body = actor.GetComponent<RigidBodyComponent>())
    {
        body->SetPosition(position);
        // Returning here leaves the transform untouched, so the body remains the one place a new
        // position is written to.
        return;
    }
    actor.transform.SetPosition(position);
}
}  // namespace Kiv::Script
