/*
 * Brings up and tears down the engine services a game test runs on, drives frames by hand, and
 * builds throwaway asset roots with levels of the test's own. EngineServices works on process-wide
 * state (the service registry, the audio event table, the asset root and the graphics engine), so
 * one instance at a time may be alive. A LevelFolder needs its level list written before an
 * EngineServices is built over its root, because the constructor loads that list. ActorJson makes
 * the entries that WriteLevel puts into a level file.
 */
#include "GameTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/assets/ModelImporter.h"
#include "engine/assets/animation/StateMachineLibrary.h"
#include "engine/core/Engine.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/RHIDevice.h"
#include "engine/render/rive/RiveContext.h"
#include "engine/render/video/VideoManager.h"
#include "engine/world/WorldAudioHooks.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/physics/PhysXMaterialLibrary.h"
#include "engine/world/physics/PhysicsInterface.h"
#include "game/Game.h"
#include "platform/gpu/Device.h"

namespace GameTest
{
std::filesystem::path StagedAssets()
{
    return std::filesystem::path(KIV_ASSET_DIR);
}

// The old root is saved in the initialiser list, before the body replaces it. The order in the
// body matters: the asset root is set before anything loads from it, and the graphics device
// exists before the Rive context and the command list that are built on it.
EngineServices::EngineServices(const std::filesystem::path& assetRoot, Renderer renderer, std::uint32_t width,
                               std::uint32_t height, Kiv::Gpu::BackendKind backend)
    : previousRoot(EngineAssetRoot)
{
    // Services and audio events left from an earlier test would otherwise carry over into this
    // one, as both outlive any single test object.
    Kiv::ServiceRegistry::Clear();
    Kiv::Audio::EventTable.clear();
    EngineAssetRoot = assetRoot;
    Kiv::InstallWorldAudioHooks();
    ModelImporter::Initialize();
    EXPECT_TRUE(LevelLoader::Get().LoadLevelList());
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    EXPECT_TRUE(renderer == Renderer::Started
                    ? graphics.InitializeHeadless(backend, width, height, false)
                    : graphics.InitializeHeadlessDevice(backend, width, height, false));
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::RiveContext>());
    RHIDevice* device = GraphicsEngine::GetInstance().GetDevice();
    EXPECT_TRUE(Kiv::ServiceRegistry::Get<Kiv::RiveContext>()->Initialize(
        device, device->GetImmediateContext(), width, height));
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::PhysicsInterface>(100.0f, 981.0f));
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::PhysXMaterialLibrary>());
    auto* physics = Kiv::ServiceRegistry::Get<Kiv::PhysicsInterface>();
    physics->Initialize();
    physics->CreateScene(Kiv::Engine::DefaultPhysicsSceneName);
    physics->SetActiveScene(Kiv::Engine::DefaultPhysicsSceneName);
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::VideoManager>());
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::MeshLibrary>());
    Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>()->LoadDefaults();
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::StateMachineLibrary>());
    commandList = std::make_unique<GraphicsCommandList>();
    EXPECT_TRUE(GraphicsEngine::GetInstance().InitCommandList("TestCommandList", *commandList));
}

EngineServices::~EngineServices()
{
    // The services go first, while the graphics device that the Rive context was initialised with
    // still exists; the command list follows for the same reason, and only then does the renderer
    // shut down.
    Kiv::ServiceRegistry::Clear();
    commandList.reset();
    Kiv::Audio::EventTable.clear();
    GraphicsEngine::GetInstance().Shutdown();
    EngineAssetRoot = previousRoot;
}

// The returned pointer does not own the output: the factory hands ownership to its caller and
// keeps only the raw address. It is null if the factory has not run by the time Init returns. The
// factory captures this object, which holds because the destructor clears the registry before the
// members go.
Kiv::Platform::Audio::RecordingBackend* EngineServices::RegisterRecordingAudio()
{
    Kiv::Platform::Audio::SystemSettings settings;
    settings.makeOutput = [this]() -> std::unique_ptr<Kiv::Platform::Audio::OutputBackend>
    {
        auto output = std::make_unique<Kiv::Platform::Audio::RecordingBackend>();
        recording = output.get();
        return output;
    };
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::Audio>(settings));
    Kiv::ServiceRegistry::Get<Kiv::Audio>()->Init();
    return recording;
}

void EngineServices::RunFrame(Game& game, float deltaSeconds, bool draw)
{
    Kiv::Engine::GetInstance();  // its timer counts the frames
    Kiv::Engine::GetTimer()->Update();
    commandList->ReleaseRecorded();
    if (game.IsRunning())
    {
        if (auto* physics = Kiv::ServiceRegistry::Get<Kiv::PhysicsInterface>())
        {
            // Physics advances by a fixed 1/60 s whatever deltaSeconds is: a frame of 0.1 s still
            // steps the bodies by about 0.0167 s.
            physics->Step(1.0f / 60.0f);
        }
    }
    game.Update(deltaSeconds);
    if (auto* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
    {
        audio->Update();
    }
    if (draw)
    {
        DrawFrame(game);
    }
}

void EngineServices::DrawFrame(Game& game)
{
    // As each frame of the engine's loop does: a list still holding the last recording takes no commands, so
    // that a frame drawn again would draw nothing.
    commandList->ReleaseRecorded();
    game.Render(*commandList);
    commandList->Finish();
    GraphicsEngine::GetInstance().ExecuteCommandList(*commandList);
}

LevelFolder::LevelFolder()
{
    static std::atomic<int> counter{0};
    // The process id keeps test processes running side by side apart, the counter the folders
    // within one process: process 4242 gets kiv_game_levels_4242_0, then kiv_game_levels_4242_1.
    root = std::filesystem::temp_directory_path() /
           ("kiv_game_levels_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // A folder left by an earlier process with the same id would make the creation of the links
    // below fail.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "Configuration");
    std::filesystem::create_directories(root / "Levels");
    for (const auto& entry : std::filesystem::directory_iterator(StagedAssets()))
    {
        const std::string name = entry.path().filename().string();
        if (name == "Levels")
        {
            continue;
        }
        // Configuration is a real directory with its files linked one by one. Were it linked
        // whole, writing the level list would go through the link into the staged assets.
        if (name != "Configuration")
        {
            std::filesystem::create_directory_symlink(entry.path(), root / name);
            continue;
        }
        for (const auto& file : std::filesystem::directory_iterator(entry.path()))
        {
            // Left out for the same reason: opening a linked Levels.json for writing would
            // overwrite the staged file.
            if (file.path().filename() != "Levels.json")
            {
                std::filesystem::create_symlink(file.path(), root / "Configuration" / file.path().filename());
            }
        }
    }
}

LevelFolder::~LevelFolder()
{
    std::error_code error;
    // Removing a link leaves its target alone, so the staged assets stay. The error code overload
    // keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(root, error);
}

// The names A and B give {"Levels": ["A", "B"], "DebugStartIndex": 0}. Names are written
// unescaped, so they must hold no quotes or backslashes.
void LevelFolder::WriteLevelList(const std::vector<std::string>& names)
{
    std::ostringstream text;
    text << "{\"Levels\": [";
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        text << (i == 0 ? "" : ", ") << '"' << names[i] << '"';
    }
    text << "], \"DebugStartIndex\": 0}";
    // The temporary stream closes at the end of the statement, so the file is complete when the
    // method returns.
    std::ofstream(root / "Configuration/Levels.json") << text.str();
}

// The caller joins several actors with commas; an empty string gives a level without actors.
// Writing the same name again replaces the file.
void LevelFolder::WriteLevel(const std::string& name, const std::string& actorsJson)
{
    const std::filesystem::path folder = root / "Levels" / name;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / (name + "_Level.json")) << "{\"Actors\": [" << actorsJson << "]}";
}

std::string ActorJson(const std::string& name, const std::string& archetype, float x, float y, float z,
                      const std::vector<std::string>& tags)
{
    // The file's position row is in editor axes: editor (x, y, z) = engine (z, x, y).
    std::ostringstream text;
    // A 4 x 4 matrix row by row, without rotation or scale, its last row the position: x = 1, y =
    // 2, z = 3 ends in 3, 1, 2, 1.
    text << "{\"Name\": \"" << name << "\", \"Archetype\": \"" << archetype
         << "\", \"Transform\": [1,0,0,0, 0,1,0,0, 0,0,1,0, " << z << ", " << x << ", " << y
         << ", 1], \"Tags\": [";
    for (std::size_t i = 0; i < tags.size(); ++i)
    {
        text << (i == 0 ? "" : ", ") << '"' << tags[i] << '"';
    }
    text << "], \"Components\": []}";
    return text.str();
}
}  // namespace GameTest
