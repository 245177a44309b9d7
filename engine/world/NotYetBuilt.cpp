#include "engine/world/NotYetBuilt.h"

#include <atomic>
#include <mutex>
#include <system_error>

#include "engine/world/level/ActorRecord.h"

namespace Kiv::NotYetBuilt
{
namespace
{
std::atomic<std::uint32_t> clientWidth{0};
std::atomic<std::uint32_t> clientHeight{0};
std::mutex assetRootMutex;
std::filesystem::path assetRoot;
std::atomic<LevelVisualsHandler> levelVisualsHandler{nullptr};
std::atomic<PhysicsMeshProvider> physicsMeshProvider{nullptr};
}  // namespace

void SetClientSize(std::uint32_t width, std::uint32_t height)
{
    clientWidth.store(width);
    clientHeight.store(height);
}

ClientSize GetClientSize()
{
    return {clientWidth.load(), clientHeight.load()};
}

void SetAssetRoot(const std::filesystem::path& root)
{
    std::lock_guard lock(assetRootMutex);
    assetRoot = root;
}

std::filesystem::path GetAssetRoot()
{
    std::lock_guard lock(assetRootMutex);
    return assetRoot;
}

std::filesystem::path ResolveAssetPath(std::string_view path)
{
    std::string_view relative = path;
    constexpr std::string_view enginePrefix = "EngineAssets/";
    if (relative.starts_with(enginePrefix))
    {
        relative.remove_prefix(enginePrefix.size());
    }
    else if (relative.starts_with('/'))
    {
        relative.remove_prefix(1);
    }
    const std::filesystem::path joined = GetAssetRoot() / std::filesystem::path(relative);
    std::error_code error;
    if (!std::filesystem::exists(joined, error))
    {
        return std::filesystem::path(path);
    }
    return std::filesystem::weakly_canonical(joined, error);
}

void SetLevelVisualsHandler(LevelVisualsHandler handler)
{
    levelVisualsHandler.store(handler);
}

void ApplyLevelVisuals(const std::string& levelName)
{
    if (const LevelVisualsHandler handler = levelVisualsHandler.load())
    {
        handler(levelName);
    }
}

bool SpawnLevelActors(const std::vector<ActorRecord>&, Scene*, const bool*)
{
    return false;
}

std::uint8_t ImportNavigationMesh(const std::filesystem::path&)
{
    return 3;
}

void SetPhysicsMeshProvider(PhysicsMeshProvider provider)
{
    physicsMeshProvider.store(provider);
}

const PhysicsMesh* GetPhysicsMesh(const std::string& meshPath)
{
    const PhysicsMeshProvider provider = physicsMeshProvider.load();
    return provider != nullptr ? provider(meshPath) : nullptr;
}
}  // namespace Kiv::NotYetBuilt
