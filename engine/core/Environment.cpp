#include "engine/core/Environment.h"

#include <atomic>
#include <thread>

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
        // A load still running stops at its next check instead of building a level nobody will see; from the
        // level thread itself the join below throws (std::system_error, resource_deadlock_would_occur) and
        // nothing changes.
        if (levelThread.get_id() != std::this_thread::get_id())
        {
            std::atomic_ref<bool>(cancelLoading).store(true, std::memory_order_relaxed);
        }
        levelThread.join();
    }
    running.exchange(false);
    scene.reset();
    Engine::GetInstance().RequestQuit();
    ModelImporter::Shutdown();
}
}  // namespace Kiv
