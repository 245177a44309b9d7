#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"

class Actor;
class Component;
class Scene;

// The one place where the game calls services and gameplay behaviour that are not built yet. Each entry
// moves to its owner when that lands; the README's "Not yet" section lists what is still here. The
// stand-ins answer as an empty service would and do nothing else.
namespace GameNotYetBuilt
{
// What the scene submission reads of the enemy brain: a dying enemy's death timer (null while it lives).
const float* EnemyDeathTimer(Actor& actor);

// Gameplay behaviour the level set-up configures: the player's glide ability. Until it
// exists the call only reaches the recorder below (tests).
struct GameplayCall
{
    std::string what;  // the operation, as "PlayerAbilityComponent::UnlockGlide"
    Component* target = nullptr;
    Actor* actor = nullptr;  // an actor argument, when the operation takes one
    std::vector<float> values;
};
using GameplayCallRecorder = void (*)(const GameplayCall& call);
void SetGameplayCallRecorder(GameplayCallRecorder recorder);
void Call(std::string what, Component* target, Actor* actor = nullptr, std::vector<float> values = {});
}  // namespace GameNotYetBuilt
