#pragma once
#include "engine/script/ScriptValueTypes.h"

class Actor;

// How script nodes read and move an actor. An actor with a rigid body will be read from the body's cached
// pose and moved through the body once the physics components exist; until then every actor is read and
// moved through its transform's position row.
namespace Kiv::Script
{
ScriptTypes::Vector3 GetActorPosition(const Actor& actor);
// Rotation and scale are kept.
void SetActorPosition(Actor& actor, const ScriptTypes::Vector3& position);
}  // namespace Kiv::Script
