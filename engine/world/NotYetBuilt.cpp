#include "engine/world/NotYetBuilt.h"

#include <atomic>

#include "engine/world/level/ActorRecord.h"

namespace Kiv::NotYetBuilt
{
namespace
{
std::atomic<std::uint32_t> clientWidth{0};
std::atomic<std::uint32_t> clientHeight{0};
std::atomic<LevelVisualsHandler> levelVisualsHandler{nullptr};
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

void BuildNavigation(Scene*, const PositionsImportResult&, const bool*) {}
}  // namespace Kiv::NotYetBuilt
