#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class Scene;
struct ActorRecord;

// The one place where the world library stands in for subsystems that are not built yet. Each entry moves
// to its subsystem when that lands; the README's "Not yet" section lists what is still here.
namespace Kiv::NotYetBuilt
{
// The render window's client size, until the graphics engine answers it. The engine sets it at start-up
// and on every resize.
struct ClientSize
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
void SetClientSize(std::uint32_t width, std::uint32_t height);
ClientSize GetClientSize();

// The asset root and the asset-path resolver, until the asset library provides them: a leading
// "EngineAssets/" or one leading "/" is dropped, the rest is joined to the root; when that file does not
// exist the text comes back unchanged.
void SetAssetRoot(const std::filesystem::path& root);
std::filesystem::path GetAssetRoot();
std::filesystem::path ResolveAssetPath(std::string_view path);

// Level visual settings (skybox, fog, clouds) for a selected level; the handler, when set, stands in for
// the level-visuals reader.
using LevelVisualsHandler = void (*)(const std::string& levelName);
void SetLevelVisualsHandler(LevelVisualsHandler handler);
void ApplyLevelVisuals(const std::string& levelName);

// The level spawner; until it lands no actor is spawned.
bool SpawnLevelActors(const std::vector<ActorRecord>& records, Scene* scene, const bool* cancel);

// Import of a level's navigation mesh; until the model importer lands every import reports status 3
// ("not started"), which skips the navigation graph and its actor.
std::uint8_t ImportNavigationMesh(const std::filesystem::path& path);
}  // namespace Kiv::NotYetBuilt
