#include "engine/core/audio/AudioHooks.h"

#include <system_error>

#include "platform/os/ExecutablePath.h"

namespace Kiv
{
namespace
{
// Stand-in for the asset library: "Assets" beside the executable, else "../../EngineAssets" from its
// folder; a leading "EngineAssets/" or "/" is dropped from the path; an existing file comes back
// canonical, anything else unchanged.
std::filesystem::path ResolveBesideExecutable(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path folder = Platform::ExecutablePath().parent_path();
    std::filesystem::path root = folder / "Assets";
    if (!std::filesystem::is_directory(root, ec))
    {
        root = folder / ".." / ".." / "EngineAssets";
    }
    std::string relative = path;
    if (relative.rfind("EngineAssets/", 0) == 0)
    {
        relative.erase(0, 13);
    }
    else if (!relative.empty() && relative.front() == '/')
    {
        relative.erase(0, 1);
    }
    const std::filesystem::path joined = std::filesystem::weakly_canonical(root / relative, ec);
    if (!ec && std::filesystem::exists(joined, ec))
    {
        return joined;
    }
    return std::filesystem::path(path);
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

AudioHooks& Installed()
{
    static AudioHooks hooks{&ResolveBesideExecutable, &NoActorTransform, &NoControllerVelocity};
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
    Installed() = AudioHooks{&ResolveBesideExecutable, &NoActorTransform, &NoControllerVelocity};
}
}  // namespace Kiv
