#pragma once
#include <filesystem>
#include <string>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"

class Actor;

namespace Kiv
{
// What the audio service needs from libraries that sit above the engine core: where a bank path lies under
// the asset root (asset library), an actor's world transform and its character controller's current
// velocity (world library). Those libraries install their functions at start-up, before any thread but
// the main one runs; until they do, the stand-ins below answer.
struct AudioHooks
{
    // The resolved file for an asset path; the path unchanged when no file is there.
    std::filesystem::path (*resolveAssetPath)(const std::string& path) = nullptr;
    // False when the actor's transform cannot be read.
    bool (*actorTransform)(const Actor& actor, CommonUtilities::Matrix4x4<float>& transform) = nullptr;
    // False when the actor has no character controller (the velocity is then taken as zero).
    bool (*controllerVelocity)(Actor& actor, CommonUtilities::Vector3<float>& velocity) = nullptr;

    // The hooks in force, and installing others (members left null keep the stand-ins).
    static const AudioHooks& Current();
    static void Install(const AudioHooks& hooks);
    static void Reset();
};
}  // namespace Kiv
