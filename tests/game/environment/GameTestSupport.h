#pragma once
// The game in-process for tests: what the engine's start-up makes before the game (physics with its
// default scene, the mesh and state-machine libraries, the renderer on the null GPU backend, the level list)
// over an asset root, the audio service over the recording output, and frames driven by hand.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/audio/Audio.h"
#include "platform/audio/RecordingBackend.h"
#include "platform/gpu/Device.h"

class Game;
class GraphicsCommandList;

namespace GameTest
{
// The build's staged asset root: the sample content with its generated files.
std::filesystem::path StagedAssets();

// Registers the engine's services over the asset root; the destructor clears the registry and restores
// the previous root. The renderer's start-up (its shaders, pipelines and targets) takes seconds under the
// sanitizers: tests that draw no frame leave it out. The renderer draws through the null GPU backend unless
// the test reads its frames (the GL backend on headless EGL).
class EngineServices
{
public:
    enum class Renderer
    {
        Started,
        DeviceOnly,
    };

    explicit EngineServices(const std::filesystem::path& assetRoot = StagedAssets(),
                            Renderer renderer = Renderer::Started, std::uint32_t width = 640,
                            std::uint32_t height = 360,
                            Kiv::Gpu::BackendKind backend = Kiv::Gpu::BackendKind::Null);
    explicit EngineServices(Renderer renderer) : EngineServices(StagedAssets(), renderer) {}
    ~EngineServices();
    EngineServices(const EngineServices&) = delete;
    EngineServices& operator=(const EngineServices&) = delete;

    // Registers an audio service that plays through a recording output (the game then initialises it).
    Kiv::Platform::Audio::RecordingBackend* RegisterRecordingAudio();

    // One engine frame as the main loop runs it: timer, physics step while the level runs, update, audio,
    // render into the frame's command list, which is then executed (unless told not to draw it).
    void RunFrame(Game& game, float deltaSeconds = 1.0f / 60.0f, bool draw = true);
    // The frame's drawing alone: the game renders into the frame's command list, which is then executed.
    void DrawFrame(Game& game);
    GraphicsCommandList& CommandList() { return *commandList; }

private:
    std::unique_ptr<GraphicsCommandList> commandList;
    std::filesystem::path previousRoot;
    Kiv::Platform::Audio::RecordingBackend* recording = nullptr;
};

// An asset root for tests with levels of their own: the staged assets, except the level list
// "Configuration/Levels.json" and the level files "Levels/<name>/<name>_Level.json", which the test writes;
// removed with the object.
class LevelFolder
{
public:
    LevelFolder();
    ~LevelFolder();
    LevelFolder(const LevelFolder&) = delete;
    LevelFolder& operator=(const LevelFolder&) = delete;

    void WriteLevelList(const std::vector<std::string>& names);
    void WriteLevel(const std::string& name, const std::string& actorsJson);
    const std::filesystem::path& Root() const { return root; }

private:
    std::filesystem::path root;
};

// One actor of a level file: archetype, position (engine axes) and tags, without components.
std::string ActorJson(const std::string& name, const std::string& archetype, float x, float y, float z,
                      const std::vector<std::string>& tags);
}  // namespace GameTest
