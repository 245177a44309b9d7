#pragma once
#include <cstdint>
#include <string>
#include <vector>

class Scene;
struct ActorRecord;
struct PositionsImportResult;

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

// Level visual settings (skybox, fog, clouds) for a selected level; the handler, when set, stands in for
// the level-visuals reader.
using LevelVisualsHandler = void (*)(const std::string& levelName);
void SetLevelVisualsHandler(LevelVisualsHandler handler);
void ApplyLevelVisuals(const std::string& levelName);

// The level spawner; until it lands no actor is spawned.
bool SpawnLevelActors(const std::vector<ActorRecord>& records, Scene* scene, const bool* cancel);

// Builds the scene's navigation graph from an imported navigation mesh and adds its hidden actor; until the
// navigation graph and the navigation-mesh actor exist, the imported mesh is not used.
void BuildNavigation(Scene* scene, const PositionsImportResult& navigationMesh, const bool* cancel);
}  // namespace Kiv::NotYetBuilt
