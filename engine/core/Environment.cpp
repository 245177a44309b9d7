#include "engine/core/Environment.h"

#include "engine/assets/ModelImporter.h"
#include "engine/core/Engine.h"

namespace Kiv
{
Environment::~Environment() = default;

void Environment::OnFilesDropped(const std::vector<std::filesystem::path>&) {}

void Environment::Quit()
{
    if (levelThread.joinable())
    {
        levelThread.join();  // throws std::system_error(resource_deadlock_would_occur) from the level thread
    }
    running.exchange(false);
    scene.reset();
    Engine::GetInstance().RequestQuit();
    ModelImporter::Shutdown();
}
}  // namespace Kiv
