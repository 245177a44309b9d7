#pragma once
#include "engine/world/level/CloudLayer.h"

class Actor;

namespace Kiv
{
// What the world's level code asks of the game's gameplay layer, which is built on top of the engine and so
// cannot be called from it directly. The game installs the hooks once at start-up, before any level loads;
// a hook that is not installed does nothing.
struct GameplayHooks
{
    // The spawner's tag step: by the actor's tags, may change its archetype, add gameplay components, set or
    // clear its static flag and move it.
    void (*applyTagRules)(Actor& actor) = nullptr;
    // The cloud layers shared by every cloud card, as the level visuals set them and as they are in force.
    void (*setCloudLayers)(const CloudLayers& layers) = nullptr;
    CloudLayers (*getCloudLayers)() = nullptr;
    // The AI manager's part of an active enemy's frame, before the actor's own update: its brain, action,
    // movement and animation components.
    void (*updateEnemy)(float deltaSeconds, Actor& enemy) = nullptr;
};

void SetGameplayHooks(const GameplayHooks& hooks);
const GameplayHooks& GetGameplayHooks();
}  // namespace Kiv
