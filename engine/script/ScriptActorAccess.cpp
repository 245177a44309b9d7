#include "engine/script/ScriptActorAccess.h"

#include "engine/world/Actor.h"

namespace Kiv::Script
{
ScriptTypes::Vector3 GetActorPosition(const Actor& actor)
{
    return actor.transform.GetPosition();
}

void SetActorPosition(Actor& actor, const ScriptTypes::Vector3& position)
{
    actor.transform.SetPosition(position);
}
}  // namespace Kiv::Script
