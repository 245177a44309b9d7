#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "HeadlessGraphics.h"
#include "WorldFixtures.h"
#include "engine/assets/AssetRoots.h"
#include "engine/assets/ModelImporter.h"
#include "engine/assets/RefusedFiles.h"
#include "engine/core/CommandLine.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/world/NavigationGraph.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/level/LevelManager.h"
#include "tests/engine/world/NavMeshFbx.h"
#include "tests/support/LogCapture.h"

namespace
{
bool LoadListFrom(const std::string& folder)
{
    EngineAssetRoot = WorldFixtures() / "levellist" / folder;
    return LevelLoader::Get().LoadLevelList();
}

// The valid list in a scratch copy whose level-visuals file gives two levels a skybox named after them, with
// those textures written beside it; the skybox the renderer holds tells which level's visuals were applied
// last. A placeholder texture stands for "nothing applied since".
class LevelManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedRoot = EngineAssetRoot;
        root = std::filesystem::temp_directory_path() / ("kiv_level_manager_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        std::filesystem::copy(WorldFixtures() / "levellist" / "valid", root,
                              std::filesystem::copy_options::recursive);
        for (const char* texture : {"lvmenu_sky.dds", "lv02_sky.dds", "placeholder.dds"})
        {
            WriteTestTexture(root / "Textures" / texture);
        }
        EngineAssetRoot = root;
        ASSERT_TRUE(LevelLoader::Get().LoadLevelList());
        CommandLine::Set({});
        ShowPlaceholder();
    }
    void TearDown() override
    {
        CommandLine::Set({});
        Kiv::ServiceRegistry::Clear();
        EngineAssetRoot = savedRoot;
        std::filesystem::remove_all(root);
    }
    void ShowPlaceholder()
    {
        graphics.graphics.SetSkybox("Textures/placeholder.dds");
        ASSERT_NE(graphics.graphics.GetSkybox(), nullptr);
    }
    // True when the renderer's skybox is the texture of the asset path.
    bool SkyboxIs(const char* path) const
    {
        const std::shared_ptr<Texture> texture = graphics.graphics.LoadTexture(path);
        return texture != nullptr && graphics.graphics.GetSkybox() == texture;
    }

    HeadlessGraphics graphics{64, 64};
    std::filesystem::path savedRoot;
    std::filesystem::path root;
};
}  // namespace

TEST(LevelList, StringEntriesTakeIndicesAndOthersAreSkipped)
{
    ASSERT_TRUE(LoadListFrom("valid"));
    EXPECT_EQ(LevelLoader::Get().GetLevelNames(), (std::vector<std::string>{"lvmenu", "lvhub", "lv02"}));
    EXPECT_EQ(LevelLoader::Get().GetDebugStartIndex(), 2u);
}

TEST(LevelList, BadFilesFailAndChangeNothing)
{
    for (const char* folder : {"negative", "fractional", "nostart", "rootarray", "malformed",
                               "levelsnotarray", "trailing", "no_such_root"})
    {
        ASSERT_TRUE(LoadListFrom("valid"));
        EXPECT_FALSE(LoadListFrom(folder)) << folder;
        EXPECT_EQ(LevelLoader::Get().GetLevelNames().size(), 3u) << folder;
        EXPECT_EQ(LevelLoader::Get().GetDebugStartIndex(), 2u) << folder;
    }
}

// A list nested deep enough to exhaust a recursive reader's stack fails like any malformed list.
TEST(LevelList, DeepNestingFailsAndChangesNothing)
{
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("kiv_levels_deep_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "Configuration");
    std::ofstream(root / "Configuration/Levels.json", std::ios::binary)
        << "{\"Levels\": " << std::string(100 * 1024, '[');
    ASSERT_TRUE(LoadListFrom("valid"));
    EngineAssetRoot = root;
    EXPECT_FALSE(LevelLoader::Get().LoadLevelList());
    EXPECT_EQ(LevelLoader::Get().GetLevelNames().size(), 3u);
    std::filesystem::remove_all(root);
}

TEST_F(LevelManagerTest, OvlevelSplitsAtTheLastSeparatorOfEitherKind)
{
    struct Case
    {
        const char* value;
        const char* folder;
        const char* level;
        const char* levelFile;
    };
    const Case cases[] = {
        {"A/B", "A", "B", "A/B/B_Level.json"},
        {"A\\B", "A", "B", "A/B/B_Level.json"},
        {"C:\\x/y\\Lv", "C:\\x/y", "Lv", "C:\\x/y/Lv/Lv_Level.json"},
        {"root\\x/Lv", "root\\x", "Lv", "root\\x/Lv/Lv_Level.json"},
        {"Lone", "Lone", "Lone", "Lone/Lone/Lone_Level.json"},
    };
    for (const Case& c : cases)
    {
        CommandLine::Set({{"ovlevel", c.value}});
        Kiv::LevelManager manager;
        manager.Init();
        EXPECT_EQ(manager.GetLevelsFolder(), c.folder) << c.value;
        EXPECT_EQ(manager.GetCurrentLevelName(), c.level) << c.value;
        EXPECT_EQ(manager.GetLevelFilePath(), c.levelFile) << c.value;
        EXPECT_EQ(manager.GetCurrentLevelIndex(), 0) << c.value;
    }
    EXPECT_TRUE(SkyboxIs("Textures/placeholder.dds"));  // a level given on the command line has no visuals
}

TEST_F(LevelManagerTest, WithoutOvlevelTheFirstLevelOfTheAssetFolderIsSelected)
{
    Kiv::LevelManager manager;
    manager.Init();
    EXPECT_EQ(manager.GetCurrentLevelName(), "lvmenu");
    EXPECT_EQ(std::filesystem::path(manager.GetLevelsFolder()), ResolveAssetPath("Levels/"));
    EXPECT_EQ(manager.GetNavigationMeshPath(), manager.GetLevelsFolder() + "/lvmenu/lvmenu_NavMesh.fbx");
    EXPECT_TRUE(SkyboxIs("Textures/lvmenu_sky.dds"));
}

TEST_F(LevelManagerTest, SetLevelIndexSelectsOnlyListedLevels)
{
    Kiv::LevelManager manager;
    manager.SetLevelIndex(2);
    EXPECT_EQ(manager.GetCurrentLevelIndex(), 2);
    EXPECT_EQ(manager.GetCurrentLevelName(), "lv02");
    EXPECT_TRUE(SkyboxIs("Textures/lv02_sky.dds"));

    ShowPlaceholder();
    for (const std::int32_t index : {3, -1, 1000})
    {
        manager.SetLevelIndex(index);
        EXPECT_EQ(manager.GetCurrentLevelIndex(), 2) << index;
        EXPECT_EQ(manager.GetCurrentLevelName(), "lv02") << index;
    }
    EXPECT_TRUE(SkyboxIs("Textures/placeholder.dds"));  // no level selected, no visuals applied
    EXPECT_FALSE(manager.SelectLevel(3));
    EXPECT_TRUE(manager.SelectLevel(1));
    EXPECT_EQ(manager.GetCurrentLevelName(), "lvhub");
}

TEST_F(LevelManagerTest, FindLevelIndexGivesZeroForUnknownNames)
{
    EXPECT_EQ(Kiv::LevelManager::FindLevelIndex("lvhub"), 1);
    EXPECT_EQ(Kiv::LevelManager::FindLevelIndex("lv02"), 2);
    EXPECT_EQ(Kiv::LevelManager::FindLevelIndex("LVHUB"), 0);
    EXPECT_EQ(Kiv::LevelManager::FindLevelIndex("lv99"), 0);
}

TEST_F(LevelManagerTest, LoadingPointsTheSceneProviderUnlessCancelled)
{
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::SceneProvider>());
    auto* provider = Kiv::ServiceRegistry::Get<Kiv::SceneProvider>();
    CommandLine::Set({{"ovlevel", (WorldFixtures() / "reader" / "Levels" / "cases").string()}});
    Kiv::LevelManager manager;
    manager.Init();

    Scene scene;
    bool cancelled = true;
    manager.LoadCurrentLevel(&scene, &cancelled);
    EXPECT_EQ(provider->scene, nullptr);

    const bool running = false;
    manager.LoadCurrentLevel(&scene, &running);
    EXPECT_EQ(provider->scene, &scene);
}

// A game closed while a level load reads the level's navigation mesh stops the read, not only the graph built
// from it: the load asks nothing more once the flag is set, and ends with no graph and no navigation mesh
// actor. The test sets the flag at a look of its choosing (the read asks before the file is opened, every so
// many tokens of its record scan and every so many polygons it welds), not after a time, so where the close
// lands does not hang on how busy the machine is.
TEST_F(LevelManagerTest, AStopDuringTheNavigationMeshReadEndsTheLoadAtOnce)
{
    // A floor of 100 x 100 cells: 20,000 triangles, over a hundred thousand tokens for the record scan.
    WriteNavMeshGridFbx(root / "Levels/large/large_NavMesh.fbx", 100);
    std::ofstream(root / "Levels/large/large_Level.json") << "{\"Actors\": []}";
    CommandLine::Set({{"ovlevel", (root / "Levels/large").string()}});
    ModelImporter::Initialize();
    // Loads the level, closing at the given look (none: 0), and answers how many looks the load made.
    const auto load = [](Scene& scene, std::uint64_t closeAt)
    {
        Kiv::LevelManager manager;
        manager.Init();
        scene.Clear();
        bool closing = false;
        std::uint64_t looks = 0;
        manager.SetNavigationMeshAskHook(
            [&]
            {
                if (++looks == closeAt)
                {
                    std::atomic_ref<bool>(closing).store(true);
                }
            });
        manager.LoadCurrentLevel(&scene, &closing);
        return looks;
    };

    Scene whole;
    const std::uint64_t looks = load(whole, 0);
    ASSERT_NE(whole.GetNavigationGraph(), nullptr);
    EXPECT_FALSE(whole.GetNavigationGraph()->nodes.empty());
    // Before the file is opened, before the record scan, then within it; the last look is taken as the last
    // stretch of polygons is welded.
    constexpr std::uint64_t FirstLookInTheScan = 3;
    ASSERT_GT(looks, FirstLookInTheScan + 2) << "the record scan looks more than once";
    struct Case
    {
        const char* where;
        std::uint64_t closeAt;
        // The scan ends at its look, and the reader looks once more as it ends.
        std::uint64_t looksAfter;
    };
    const Case cases[] = {
        {"before the file is opened", 1, 0},
        {"in the record scan", FirstLookInTheScan, 1},
        {"welding the last polygons", looks, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.where);
        Scene scene;
        EXPECT_EQ(load(scene, c.closeAt), c.closeAt + c.looksAfter);
        ASSERT_NE(scene.GetNavigationGraph(), nullptr);
        EXPECT_TRUE(scene.GetNavigationGraph()->nodes.empty());
        EXPECT_EQ(scene.GetNavigationGraph()->navMeshActor, nullptr);
    }
    ModelImporter::Shutdown();
}

// A level's navigation mesh read as the level load reads it: one of quads without area (every corner welded
// into one point) leaves the graph empty, and the log names the file with how many polygons were left out;
// a sound one builds its graph without a word.
TEST_F(LevelManagerTest, ANavigationMeshWithPolygonsWithoutAreaIsNamedWithHowManyWereLeftOut)
{
    WriteQuadsAtOnePoint(root / "Levels/flat/flat_NavMesh.fbx", 20000);
    WriteNavMeshFbx(root / "Levels/floor/floor_NavMesh.fbx",
                    {{0, 0, 0}, {100, 0, 0}, {0, 0, 100}, {100, 0, 100}}, {{0, 1, 2}, {1, 3, 2}});
    struct Case
    {
        const char* level;
        std::size_t nodes;
        std::string line;  // empty: no line names the mesh
    };
    const Case cases[] = {
        {"flat", 0,
         "Navigation mesh \"Levels/flat/flat_NavMesh.fbx\" read in part: 40000 of its 40000 polygons have no "
         "area and are left out\n"},
        {"floor", 2, ""},
    };
    std::ostringstream log;
    const auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log);
    spdlog::default_logger()->sinks().push_back(sink);
    ModelImporter::Initialize();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        std::ofstream(root / "Levels" / c.level / (std::string(c.level) + "_Level.json"))
            << "{\"Actors\": []}";
        CommandLine::Set({{"ovlevel", (root / "Levels" / c.level).string()}});
        Kiv::LevelManager manager;
        manager.Init();
        Scene scene;
        scene.Clear();  // as before every level load: an empty graph to build
        const bool running = false;
        log.str("");
        Kiv::RefusedFiles::BeginLevelLoad();
        manager.LoadCurrentLevel(&scene, &running);
        ASSERT_NE(scene.GetNavigationGraph(), nullptr);
        EXPECT_EQ(scene.GetNavigationGraph()->nodes.size(), c.nodes);
        const std::string text = log.str();
        if (c.line.empty())
        {
            EXPECT_EQ(text.find("Navigation mesh"), std::string::npos) << text;
        }
        else
        {
            EXPECT_NE(text.find(c.line), std::string::npos) << text;
            EXPECT_EQ(text.find("Navigation mesh", text.find("Navigation mesh") + 1), std::string::npos)
                << "once:\n"
                << text;
        }
    }
    ModelImporter::Shutdown();
    auto& sinks = spdlog::default_logger()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

namespace
{
// Loads the level of the folder as the game loads it after "ovlevel", with an empty graph to build, and
// checks that it goes on as without a navigation mesh: no error, no graph, no navigation mesh actor, and the
// log names the mesh's path once with the reason.
void ExpectLoadedWithoutANavigationMesh(const std::filesystem::path& folder, const std::string& named,
                                        const std::string& reason)
{
    CommandLine::Set({{"ovlevel", folder.string()}});
    Kiv::LevelManager manager;
    manager.Init();
    Scene scene;
    scene.Clear();
    const bool running = false;
    const KivTest::LogCapture log;
    ModelImporter::Initialize();
    EXPECT_NO_THROW(manager.LoadCurrentLevel(&scene, &running));
    ModelImporter::Shutdown();
    ASSERT_NE(scene.GetNavigationGraph(), nullptr);
    EXPECT_TRUE(scene.GetNavigationGraph()->nodes.empty());
    EXPECT_EQ(scene.GetNavigationGraph()->navMeshActor, nullptr);
    const std::string line = "Asset \"" + named + "\" refused: " + reason + "; it is left out\n";
    const std::string text = log.Text();
    const std::size_t first = text.find(line);
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(first == std::string::npos ? first : text.find(line, first + 1), std::string::npos) << text;
}
}  // namespace

// A level's navigation mesh path that the file system cannot follow names no mesh: the level loads as one
// without a navigation mesh (its enemies without a graph), where a link loop at the mesh's path, or at the
// level's folder, made the load raise the file system's error and the game leave the level.
TEST_F(LevelManagerTest, ANavigationMeshPathThatRunsIntoALinkLoopIsAMissingMesh)
{
    const std::string loop =
        "its path runs into a loop of symbolic links (Too many levels of symbolic links)";
    std::filesystem::create_directories(root / "Levels/looped");
    std::ofstream(root / "Levels/looped/looped_Level.json") << "{\"Actors\": []}";
    std::filesystem::create_symlink("looped_NavMesh.fbx", root / "Levels/looped/looped_NavMesh.fbx");
    std::filesystem::create_symlink("ring", root / "Levels/ring");
    struct Case
    {
        const char* level;
        const char* named;
    };
    const Case cases[] = {
        {"looped", "Levels/looped/looped_NavMesh.fbx"},
        {"ring", "Levels/ring/ring_NavMesh.fbx"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        ExpectLoadedWithoutANavigationMesh(root / "Levels" / c.level, c.named, loop);
    }
}

// The same for a level folder the game may not search (the hub's navigation mesh is absent, and looking for
// it raised). Permission bits do not stop the superuser, so the case cannot be made when the tests run as
// root.
TEST_F(LevelManagerTest, ANavigationMeshInAFolderThatMayNotBeSearchedIsAMissingMesh)
{
    if (::geteuid() == 0)
    {
        GTEST_SKIP() << "running as root, whom folder permissions do not stop";
    }
    std::filesystem::create_directories(root / "Levels/locked");
    std::ofstream(root / "Levels/locked/locked_Level.json") << "{\"Actors\": []}";
    std::filesystem::permissions(root / "Levels/locked",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    struct Unlock
    {
        std::filesystem::path folder;
        ~Unlock() { std::filesystem::permissions(folder, std::filesystem::perms::owner_all); }
    } const unlock{root / "Levels/locked"};
    ExpectLoadedWithoutANavigationMesh(
        root / "Levels/locked", "Levels/locked/locked_NavMesh.fbx",
        "its path passes through a folder the game may not search (Permission denied)");
}
