#pragma once
#include <memory>

#include "engine/core/Environment.h"
#include "engine/core/Timer.h"

namespace Kiv
{
// The one application object: created on first use, never destroyed. Owns the frame timer and the
// environment (and, once the frame loop is built, the window and the frame's command list).
class Engine
{
public:
    static Engine& GetInstance();
    // The engine's timer, or null when no engine exists; never creates the engine.
    static Timer* GetTimer();

    void SetEnvironment(std::unique_ptr<Environment> environment);
    Environment* GetEnvironment() const { return environment.get(); }

    bool Initialize();
    int Run();

    void RequestQuit() { quitRequested = true; }
    bool IsQuitRequested() const { return quitRequested; }
    bool IsRunning() const { return isRunning; }

private:
    Engine();

    std::unique_ptr<Timer> timer;
    bool isRunning = false;
    bool quitRequested = false;
    std::unique_ptr<Environment> environment;
    bool debugMouseVisible = false;
    bool resizePending = false;
};
}  // namespace Kiv
