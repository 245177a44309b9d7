#include "engine/core/Engine.h"

#include "engine/core/Logging.h"

namespace Kiv
{
namespace
{
Engine* instance = nullptr;
}

Engine::Engine() : timer(std::make_unique<Timer>()) {}

Engine& Engine::GetInstance()
{
    if (instance == nullptr)
    {
        instance = new Engine();  // never destroyed: services and statics may reach it until exit
    }
    return *instance;
}

Timer* Engine::GetTimer()
{
    return instance != nullptr ? instance->timer.get() : nullptr;
}

void Engine::SetEnvironment(std::unique_ptr<Environment> newEnvironment)
{
    environment = std::move(newEnvironment);
}

bool Engine::Initialize()
{
    if (!environment)
    {
        return false;
    }
    return environment->Init();
}

int Engine::Run()
{
    // The window and frame loop are not built yet: one timer tick, then the program ends.
    isRunning = true;
    timer->Update();
    KIV_LOG_INFO("Frame loop not available yet; exiting after start-up");
    isRunning = false;
    return 0;
}
}  // namespace Kiv
