/*
 * Checks CountLevelTotals against small level folders written by each test, so the sums can be
 * worked out by hand. The first test varies the list of names and the tags, covering which
 * positions count and what each record is worth. The second registers a debug-text service and
 * shows that counting leaves it alone, then reads the same file through the level loader to show
 * that a label could have been made.
 */
#include "game/LevelTotals.h"

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/rive/DebugTextManager.h"
#include "engine/world/level/LevelLoader.h"

namespace
{
using GameTest::ActorJson;

TEST(LevelTotals, CountsWhatTheHubAndActionLevelsHold)
{
    GameTest::LevelFolder folder;
    // Position 0 (the menu) and positions after 4 are not counted; "lv03" has no file.
    folder.WriteLevel("lvmenu", ActorJson("C", "StaticMeshActor", 0, 0, 0, {"collectible"}));
    // Worth 7 collectibles and 1 crewmate: 1 for C1, 1 + 5 for C2, which is a collectible and a
    // chest at once, and one pod.
    folder.WriteLevel("lvhub",
                      ActorJson("C1", "StaticMeshActor", 0, 0, 0, {"collectible"}) + "," +
                          ActorJson("C2", "StaticMeshActor", 0, 0, 0, {"collectible", "chest"}) + "," +
                          ActorJson("P", "StaticMeshActor", 0, 0, 0, {"crewmatepod", "dg_hub_first"}));
    folder.WriteLevel("lv02", ActorJson("E", "Enemy", 0, 0, 0, {"enemy", "attackingenemy"}) + "," +
                                  ActorJson("P1", "StaticMeshActor", 0, 0, 0, {"crewmatepod"}) + "," +
                                  ActorJson("P2", "StaticMeshActor", 0, 0, 0, {"crewmatepod"}) + "," +
                                  // A record the reader refuses (unknown archetype) counts nothing.
                                  ActorJson("X", "Spaceship", 0, 0, 0, {"collectible", "crewmatepod"}));
    // Position 4 is the last one counted, and it follows the missing "lv03", so a missing file
    // must not end the count. A chest without the "collectible" tag gives just its 5.
    folder.WriteLevel("lv04", ActorJson("K", "StaticMeshActor", 0, 0, 0, {"chest"}));
    folder.WriteLevel("lv05", ActorJson("C", "StaticMeshActor", 0, 0, 0, {"collectible"}));
    const std::vector<std::string> names = {"lvmenu", "lvhub", "lv02", "lv03", "lv04", "lv05"};

    const LevelTotals totals = CountLevelTotals((folder.Root() / "Levels").string(), names);
    // The hub gives 7, the enemy 3 and the chest 5, 15 in all. The refused record would have made
    // it 16, and the crewmates below 4 instead of 3.
    EXPECT_EQ(totals.collectibles, 1 + (1 + 5) + 3 + 5);
    EXPECT_EQ(totals.crewmates, 3);

    // A list shorter than five names is counted as far as it goes.
    const LevelTotals hubOnly = CountLevelTotals((folder.Root() / "Levels").string(), {"lvmenu", "lvhub"});
    EXPECT_EQ(hubOnly.collectibles, 7);
    EXPECT_EQ(hubOnly.crewmates, 1);
    EXPECT_EQ(CountLevelTotals((folder.Root() / "Levels").string(), {"lvhub"}).collectibles, 0)
        << "position 0 is never counted";
}

// A text actor of a counted level would add a world label whenever the level file is read with the
// debug-text service there; counting reads nothing into the world.
TEST(LevelTotals, CountingMakesNoLabels)
{
    GameTest::LevelFolder folder;
    folder.WriteLevelList({"lvmenu", "lvhub"});
    folder.WriteLevel("lvmenu", "");
    folder.WriteLevel("lvhub", ActorJson("C", "StaticMeshActor", 0, 0, 0, {"collectible"}) + "," +
                                   R"({"Name": "Sign", "Archetype": "TextRenderActor",
                                       "Transform": [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1], "Tags": [],
                                       "Components": [{"Name": "Text", "Text": "Welcome"}]})");
    GameTest::EngineServices services(folder.Root(), GameTest::EngineServices::Renderer::DeviceOnly);
    // The registry takes ownership, so the manager is fetched back as a plain pointer for the
    // checks.
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::DebugTextManager>());
    auto* labels = Kiv::ServiceRegistry::Get<Kiv::DebugTextManager>();
    ASSERT_TRUE(labels->Initialize("Rive/debugtext.riv", "text"));

    const LevelTotals totals = CountLevelTotals((folder.Root() / "Levels").string(), {"lvmenu", "lvhub"});
    EXPECT_EQ(totals.collectibles, 1);
    EXPECT_EQ(labels->GetLabelCount(), 0u);
    // Reading the same file for the level itself makes its label.
    LevelLoader::Get().LoadLevelFile((folder.Root() / "Levels/lvhub/lvhub_Level.json").string(), nullptr);
    // Shows that the zero above means something: this sign does make a label when the loader reads
    // it with the service present.
    EXPECT_EQ(labels->GetLabelCount(), 1u);
}
}  // namespace
