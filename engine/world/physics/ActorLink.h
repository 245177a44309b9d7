#pragma once
#include <cstdint>

#include "engine/world/physics/PhysicsPose.h"

class Actor;

namespace Kiv
{
// The few things the physics service does to actors, in one place: the trigger broadcast, the pose
// write-back of moving bodies and the archetype test of the query filter.
namespace ActorLink
{
// Actor::OnCollisionEnter / OnCollisionExit with a record that names the other actor and the trigger flag.
void TriggerEnter(Actor* actor, Actor* other);
void TriggerExit(Actor* actor, Actor* other);
// The actor's transform becomes the pose's rotation rows (scaled by the actor's scale) and position.
void WritePose(Actor* actor, const PhysicsPose& pose);
// Whether the actor's archetype bit is set in the mask.
bool ArchetypeInMask(const Actor* actor, std::uint16_t mask);
}  // namespace ActorLink
}  // namespace Kiv
