/*
 * Turns an asset text into a path by looking beside the running executable, found through Linux's
 * /proc/self/exe, and hands the text back as given when that link can't be read.
 */
#include "engine/world/physics/PhysicsNotYetBuilt.h"

#include <system_error>

namespace Kiv::PhysicsNotYetBuilt
{
std::filesystem::path ResolveAssetPath(std::string_view assetText)
{
    std::string_view rest = assetText;
    if (rest.starts_with("EngineAssets/"))
    {
        rest.remove_prefix(13);
    }
    else if (rest.starts_with("/"))
    {
        // Joining with an absolute path would discard the folder on the left, so the leading slash
        // has to go.
        rest.remove_prefix(1);
    }
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
    {
        return std::filesystem::path(assetText);
    }
    const std::filesystem::path candidate = executable.parent_path() / "Assets" / rest;
    if (std::filesystem::exists(candidate, error))
    {
        return std::filesystem::weakly_canonical(candidate);
    }
    return std::filesystem::path(assetText);
}
}  // namespace Kiv::PhysicsNotYetBuilt
