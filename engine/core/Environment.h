#pragma once
#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

class Scene;
class GraphicsCommandList;

namespace Kiv
{
// Deletes a scene where the Scene type is complete (the world library).
struct SceneDeleter
{
    void operator()(Scene* scene) const noexcept;
};

// The program's top-level object (the game). The engine owns exactly one and drives it: one Init, then one
// Update and one Render a frame. It holds what the engine and the level loader share with the game.
class Environment
{
public:
    Environment() = default;
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;
    // Deletes the scene; a derived class joins the level thread in its own destructor.
    virtual ~Environment();

    virtual bool Init() = 0;
    virtual void Update(float deltaSeconds) = 0;
    virtual void Render(GraphicsCommandList& commandList) = 0;
    virtual void OnFilesDropped(const std::vector<std::filesystem::path>& paths);

    bool IsRunning() const { return running.load(); }

    // Sets the cancel flag (a running load stops early) and joins the level thread (from the level thread
    // itself: the resource-deadlock system error, nothing changed), clears the running flag, deletes the
    // scene, asks the engine to stop and shuts the model importer down.
    void Quit();

protected:
    std::thread levelThread;
    std::atomic<bool> running{false};
    std::unique_ptr<Scene, SceneDeleter> scene;
    bool cancelLoading = false;  // set by Quit, read atomically on both sides (Kiv::IsLoadCancelled)
};
}  // namespace Kiv
