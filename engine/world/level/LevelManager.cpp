/*
 * Keeps the current level's folder and name and turns them into a populated scene. Both file paths
 * are built from those two strings, so Init or a selection has to come before a load. A load reads
 * the level file into records, spawns actors from them, then builds the scene's navigation graph
 * and a hidden actor that can show it. The cancel flag is passed down to these steps and read
 * again between them, so a stopped load skips what is left. Visual settings are applied on
 * selection, apart from loading.
 */
#include "engine/world/level/LevelManager.h"

#include <fmt/format.h>

#include <string>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/ContentBounds.h"
#include "engine/assets/ContentFile.h"
#include "engine/assets/ModelImporter.h"
#include "engine/assets/RefusedFiles.h"
#include "engine/core/CommandLine.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/vfx/VFXManager.h"
#include "engine/world/Actor.h"
#include "engine/world/NavigationGraph.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/level/GameplayHooks.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/level/LevelVisuals.h"
#include "engine/world/level/LoadCancel.h"
#include "engine/world/level/NavMeshActor.h"

namespace Kiv
{
namespace
{
// Names the navigation mesh when its build left parts of it out, with how many and why.
void ReportNavigationBuild(const std::string& file, const NavigationBuildReport& report)
{
    // A build that stopped early is not reported, whatever its counts hold.
    if (report.stopped)
    {
        return;
    }
    // Reasons are joined with "; ". With 3 of 120 polygons without area and 2 unplaced, the text
    // is "3 of its 120 polygons have no area and are left out; 2 polygons too large for the grid
    // are left out of it".
    std::string reasons;
    const auto add = [&reasons](const std::string& reason)
    { reasons += (reasons.empty() ? "" : "; ") + reason; };
    if (report.withoutArea > 0)
    {
        add(fmt::format("{} of its {} polygons have no area and are left out", report.withoutArea,
                        report.polygons));
    }
    if (report.crowdedEdges > 0)
    {
        add(fmt::format("{} edges shared by more than {} polygons link none of them", report.crowdedEdges,
                        NavigationGraph::MaxPolygonsOnAnEdge));
    }
    if (report.unplacedNodes > 0)
    {
        add(fmt::format("{} polygons too large for the grid are left out of it", report.unplacedNodes));
    }
    if (!reasons.empty())
    {
        RefusedFiles::ReportPartial("Navigation mesh", file, reasons);
    }
}
}  // namespace

LevelManager::~LevelManager()
{
    // Destroying a std::thread that is still joinable ends the program through std::terminate.
    if (workerThread.joinable())
    {
        workerThread.join();
    }
}

void LevelManager::Init()
{
    const std::string& value = CommandLine::Get("ovlevel");
    if (!value.empty())
    {
        // Either slash splits the value at its last occurrence: "Maps/cave" gives folder "Maps"
        // and name "cave". This branch leaves the index alone and applies no visuals.
        const std::size_t separator = value.find_last_of("/\\");
        if (separator == std::string::npos)
        {
            currentLevelName = value;
            levelsFolder = value;
        }
        else
        {
            currentLevelName = value.substr(separator + 1);
            levelsFolder = value.substr(0, separator);
        }
        return;
    }
    levelsFolder = ::ResolveAssetPath("Levels/").string();
    // With an empty level list the name stays as it was and no visuals are applied.
    if (SelectLevel(static_cast<std::uint32_t>(currentLevelIndex)))
    {
        ApplyLevelVisuals();
    }
}

// Changes the name only; currentLevelIndex is left to the caller, which SetLevelIndex relies on to
// store it after success.
bool LevelManager::SelectLevel(std::uint32_t index)
{
    const auto& names = LevelLoader::Get().GetLevelNames();
    if (index >= names.size())
    {
        return false;
    }
    currentLevelName = names[index];
    return true;
}

void LevelManager::SetLevelIndex(std::int32_t index)
{
    // A negative index turns into a huge unsigned one (-1 becomes 4294967295), so the single
    // upper-bound test in SelectLevel refuses it too.
    if (!SelectLevel(static_cast<std::uint32_t>(index)))
    {
        return;
    }
    currentLevelIndex = index;
    ApplyLevelVisuals();
}

int LevelManager::FindLevelIndex(const std::string& name)
{
    const auto& names = LevelLoader::Get().GetLevelNames();
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        if (names[i] == name)
        {
            return static_cast<int>(i);
        }
    }
    return 0;
}

std::string LevelManager::GetLevelFilePath() const
{
    // The name is used twice: folder "Levels" and name "cave" give "Levels/cave/cave_Level.json".
    return fmt::format("{0}/{1}/{1}_Level.json", levelsFolder, currentLevelName);
}

std::string LevelManager::GetNavigationMeshPath() const
{
    return fmt::format("{0}/{1}/{1}_NavMesh.fbx", levelsFolder, currentLevelName);
}

void LevelManager::LoadCurrentLevel(Scene* scene, const bool* cancel)
{
    LoadLevelFiles(scene, cancel);
}

void LevelManager::LoadLevelFiles(Scene* scene, const bool* cancel)
{
    // Both paths are built up front, so the whole load works from one folder and name.
    const std::string levelFile = GetLevelFilePath();
    const std::string navigationMesh = GetNavigationMeshPath();
    std::vector<ActorRecord> records = LevelLoader::Get().LoadLevelFile(levelFile, cancel);
    LevelLoader::Get().SpawnLevelActors(records, scene, cancel);
    if (!Kiv::IsLoadCancelled(cancel))
    {
        // SpawnLevelActors returns before setting the provider's scene when there are no records,
        // so it is set here for that case as well.
        if (auto* provider = ServiceRegistry::Get<SceneProvider>())
        {
            provider->scene = scene;
        }
        PositionsImportResult navigation;
        NavigationGraph* graph = scene != nullptr ? scene->GetNavigationGraph() : nullptr;
        // The hook runs before the flag is read, so a flag it sets counts for this same ask.
        const auto closing = [this, cancel]
        {
            if (navigationMeshAskHook)
            {
                navigationMeshAskHook();
            }
            return Kiv::IsLoadCancelled(cancel);
        };
        // The import runs even when there is no graph; its positions are then dropped.
        if (ModelImporter::ImportPositions(navigationMesh, navigation, true, closing).Succeeded() &&
            graph != nullptr)
        {
            ReportNavigationBuild(navigationMesh, graph->Build(navigation, cancel));
            // Build takes the cancel flag too, so it is read again here to keep a cancelled load
            // from adding an actor for its graph.
            if (!Kiv::IsLoadCancelled(cancel))
            {
                if (Actor* actor = ::CreateNavMeshActor(*graph, {0.0f, 0.0f, 0.0f}, scene))
                {
                    actor->SetActive(true);
                    // The actor is active but not drawn; the graph keeps a pointer to it so that
                    // it can be reached later.
                    actor->visible = 0;
                    graph->navMeshActor = actor;
                }
            }
        }
    }
    // The records go here; a component that kept its record keeps it alive.
    records.clear();
}

void LevelManager::ApplyLevelVisuals()
{
    const GameplayHooks& hooks = GetGameplayHooks();
    // The layers in force are the starting values, so an entry that gives only one layer's speed
    // keeps the rest as they are.
    const CloudLayers inForce = hooks.getCloudLayers != nullptr ? hooks.getCloudLayers() : CloudLayers{};
    LevelVisuals visuals;
    visuals.clouds = inForce;
    std::string text;
    const std::filesystem::path file = ::ResolveAssetPath("Configuration/LevelVisuals.json");
    // When the file cannot be read, the struct's defaults stand, with hasFog and hasClouds false,
    // and nothing is reported here.
    if (ContentFile::Read(file, ContentBounds::Description, text) == ContentFile::Outcome::Read)
    {
        std::string refusal;
        visuals = ReadLevelVisuals(text, currentLevelName, inForce, &refusal);
        if (!refusal.empty())
        {
            RefusedFiles::Report("Level visuals", file, refusal, "the levels keep the default look");
        }
    }
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    // These three are set every time, so a level without an entry gets the default textures
    // instead of keeping the previous level's. Fog and clouds below change only when the entry has
    // them.
    graphics.SetSkybox(visuals.skybox);
    graphics.SetCubemap(visuals.cubemap);
    graphics.SetColorGradingLut(visuals.colorGradingLut);
    if (visuals.hasFog)
    {
        graphics.SetFog(visuals.fogDensity, visuals.fogHeight);
    }
    if (visuals.hasClouds && hooks.setCloudLayers != nullptr)
    {
        hooks.setCloudLayers(visuals.clouds);
    }
    if (auto* effects = ServiceRegistry::Get<VFXManager>())
    {
        effects->galleryMode = currentLevelName == "lv_vfxgym";
    }
}
}  // namespace Kiv
