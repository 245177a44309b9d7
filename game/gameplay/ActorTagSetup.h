#pragma once

class Actor;

// What an actor's tags make of it while its level is spawned: the first tag of a fixed table that the actor
// carries decides its archetype, the gameplay components added (with their character controllers and
// collision triggers), its static flag, and for a few kinds a move away from the authored place. Later
// rows are not tested; an actor with none of the tags gets nothing.
void ApplyActorTagRules(Actor& actor);

namespace Kiv
{
// Installs the gameplay layer's answers to the world's level code (the tag rules above, the cloud layers of
// the level visuals). Called once at start-up, before any level loads.
void InstallGameplayHooks();
}  // namespace Kiv
