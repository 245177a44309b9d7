#pragma once
#include <string>

#include "engine/core/math/Vector3.h"

class Actor;

// What the abilities look up in the current scene and the actor transforms they read.
namespace AbilityScene
{
// The first actor of the current scene with the tag; null without a scene or such an actor.
Actor* FirstWithTag(const std::string& tag);
// The actor's position, and its forward and right rows normalised (a zero row stays zero).
CommonUtilities::Vector3<float> Position(const Actor& actor);
CommonUtilities::Vector3<float> Forward(const Actor& actor);
CommonUtilities::Vector3<float> Right(const Actor& actor);
// normalise(to - from), zero when the two coincide.
CommonUtilities::Vector3<float> Direction(const CommonUtilities::Vector3<float>& from,
                                          const CommonUtilities::Vector3<float>& to);
// Plays the sound without a position when the audio service exists.
void PlaySound(unsigned soundId);
}  // namespace AbilityScene
