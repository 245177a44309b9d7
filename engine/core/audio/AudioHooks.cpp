#include "engine/core/audio/AudioHooks.h"

#include "engine/assets/AssetRoots.h"

namespace Kiv
{
namespace
{
std::filesystem::path ResolveThroughAssetRoot(const std::string& path)
{
    return ResolveAssetPath(path);
}

// Without the world library no actor can be read.
bool NoActorTransform(const Actor&, CommonUtilities::Matrix4x4<float>&)
{
    return false;
}

bool NoControllerVelocity(Actor&, CommonUtilities::Vector3<float>&)
{
    return false;
}

// The local static is built on first use, so hooks can be installed even while other files'
// statics are being initialized.
AudioHooks& Installed()
{
    static AudioHooks hooks{&ResolveThroughAssetRoot, &NoActorTransform, &NoControllerVelocity};
    return hooks;
}
}  // namespace

const AudioHooks& AudioHooks::Current()
{
    return Installed();
}

void AudioHooks::Install(const AudioHooks& hooks)
{
    AudioHooks& installed = Installed();
    // A null member keeps whatever is in force, which may be a hook from an earlier Install.
    if (hooks.resolveAssetPath != nullptr)
    {
        installed.resolveAssetPath = hooks.resolveAssetPath;
    }
    if (hooks.actorTransform != nullptr)
    {
        installed.actorTransform = hooks.actorTransform;
    }
    if (hooks.controllerVelocity != nullptr)
    {
        installed.controllerVelocity = hooks.controllerVelocity;
    }
}

void AudioHooks::Reset()
{
    Installed() = AudioHooks{&ResolveThroughAssetRoot, &NoActorTransform, &NoControllerVelocity};
}
}  // namespace Kiv
