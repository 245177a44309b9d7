#pragma once
#include "engine/script/ScriptValueTypes.h"

class Actor;

// How script nodes read and move an actor. An actor with a rigid body is read from the body's cached pose
// and moved through the body (applied at the body's next update), so the physics step keeps what the
// script wrote; any other actor is read and moved through its transform's position row.
namespace Kiv::Script
{
ScriptTypes::Vector3 GetActorPosition(Actor& actor);
// Rotation and scale are kept.
void SetActorPosition(Actor& actor, const ScriptTypes::Vector3& position);
}  // namespace Kiv::Script
