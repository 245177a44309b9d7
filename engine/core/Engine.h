#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/core/Environment.h"
#include "engine/core/PhysicsStepClock.h"
#include "engine/core/Timer.h"
#include "engine/core/input/InputScript.h"
#include "engine/core/window/Window.h"

union SDL_Event;
class FrameLatentClock;

namespace Kiv
{
// The one application object: created on first use, never destroyed. Owns the window, the frame's
// command list, the frame timer and the environment, starts every engine service and runs the frame loop.
class Engine
{
public:
    static constexpr int WindowWidth = 1600;
    static constexpr int WindowHeight = 900;
    static constexpr const char* WindowTitle = "Pellow Game!";
    static constexpr const char* CommandListName = "MyCommandList";
    static constexpr const char* DefaultPhysicsSceneName = "Default Physics Scene";
    // Physics tolerances in centimetres: typical length and typical speed (one second of gravity).
    static constexpr float PhysicsToleranceLength = 100.0f;
    static constexpr float PhysicsToleranceSpeed = 981.0f;
    // Test runs only: every frame lasts this many seconds (a decimal number above 0), so that a run does
    // the same on a fast and on a slow machine. The script nodes' waits (Delay, Timeline) then last frames
    // too.
    static constexpr const char* FixedFrameTimeVariable = "KIV_FIXED_FRAME_TIME";

    static Engine& GetInstance();
    // The engine's timer, or null when no engine exists; never creates the engine.
    static Timer* GetTimer();

    void SetEnvironment(std::unique_ptr<Environment> environment);
    Environment* GetEnvironment() const { return environment.get(); }

    // Starts SDL, the window, the services, the renderer and the environment, in that order. False (and
    // nothing undone) when a required step fails.
    bool Initialize(Internal::WM::WindowProcedure procedure, bool materialTracking);
    // Runs frames until the window closes or a quit was requested, then ends the environment's level;
    // returns 0.
    int Run();
    // One iteration of the loop (the benchmark drives frames one by one).
    void RunFrame();
    void HandleEvent(const SDL_Event& event);
    // Raises the resize event for a new client size.
    void OnResize(std::int32_t width, std::int32_t height);

    void RequestQuit() { quitRequested = true; }
    bool IsQuitRequested() const { return quitRequested; }
    bool IsRunning() const { return isRunning; }
    bool IsResizePending() const { return resizePending; }
    bool IsDebugMouseVisible() const { return debugMouseVisible; }
    // The test runs' fixed frame time in seconds; 0 when frames follow the clock.
    float GetFixedFrameTime() const { return fixedFrameTime; }
    Internal::WM::Window* GetWindow() const { return window.get(); }
    GraphicsCommandList* GetCommandList() const { return commandList.get(); }

    // The engine's reactions to the window and the debug keys: the resize listener (start-up step 14) and
    // the five input listeners (step 18). Subscribed once; the lists keep them for the process's life.
    void SubscribeResizeListener();
    void SubscribeInputListeners();

    // The caption the debug overlay shows for a render mode (0 to 10); empty for mode 0 and out of range.
    static std::string_view DebugRenderModeCaption(std::int32_t mode);

private:
    Engine();
    void CreatePhysics();

    std::unique_ptr<Internal::WM::Window> window;
    std::unique_ptr<GraphicsCommandList> commandList;
    std::unique_ptr<Timer> timer;
    bool isRunning = false;
    bool quitRequested = false;
    std::unique_ptr<Environment> environment;
    bool debugMouseVisible = false;
    bool resizePending = false;
    PhysicsStepClock physicsClock;
    // Test runs only (see InputScript and FixedFrameTimeVariable).
    std::unique_ptr<InputScript> inputScript;
    float fixedFrameTime = 0.0f;
    // With a fixed frame time: the clock of the script nodes' waits, moved with the timer. Never destroyed,
    // like the engine: a worker may still look at it while the process ends.
    std::unique_ptr<FrameLatentClock> latentClock;
};
}  // namespace Kiv
