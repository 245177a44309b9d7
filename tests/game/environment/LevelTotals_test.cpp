#include "game/LevelTotals.h"

#include <gtest/gtest.h>

#include "GameTestSupport.h"

namespace
{
using GameTest::ActorJson;

TEST(LevelTotals, CountsWhatTheHubAndActionLevelsHold)
{
    GameTest::LevelFolder folder;
    // Position 0 (the menu) and positions after 4 are not counted; "lv03" has no file.
    folder.WriteLevel("lvmenu", ActorJson("C", "StaticMeshActor", 0, 0, 0, {"collectible"}));
    folder.WriteLevel("lvhub",
                      ActorJson("C1", "StaticMeshActor", 0, 0, 0, {"collectible"}) + "," +
                          ActorJson("C2", "StaticMeshActor", 0, 0, 0, {"collectible", "chest"}) + "," +
                          ActorJson("P", "StaticMeshActor", 0, 0, 0, {"crewmatepod", "dg_hub_first"}));
    folder.WriteLevel("lv02", ActorJson("E", "Enemy", 0, 0, 0, {"enemy", "attackingenemy"}) + "," +
                                  ActorJson("P1", "StaticMeshActor", 0, 0, 0, {"crewmatepod"}) + "," +
                                  ActorJson("P2", "StaticMeshActor", 0, 0, 0, {"crewmatepod"}) + "," +
                                  // A record the reader refuses (unknown archetype) counts nothing.
                                  ActorJson("X", "Spaceship", 0, 0, 0, {"collectible", "crewmatepod"}));
    folder.WriteLevel("lv04", ActorJson("K", "StaticMeshActor", 0, 0, 0, {"chest"}));
    folder.WriteLevel("lv05", ActorJson("C", "StaticMeshActor", 0, 0, 0, {"collectible"}));
    const std::vector<std::string> names = {"lvmenu", "lvhub", "lv02", "lv03", "lv04", "lv05"};

    const LevelTotals totals = CountLevelTotals((folder.Root() / "Levels").string(), names);
    EXPECT_EQ(totals.collectibles, 1 + (1 + 5) + 3 + 5);
    EXPECT_EQ(totals.crewmates, 3);

    const LevelTotals hubOnly = CountLevelTotals((folder.Root() / "Levels").string(), {"lvmenu", "lvhub"});
    EXPECT_EQ(hubOnly.collectibles, 7);
    EXPECT_EQ(hubOnly.crewmates, 1);
    EXPECT_EQ(CountLevelTotals((folder.Root() / "Levels").string(), {"lvhub"}).collectibles, 0)
        << "position 0 is never counted";
}

}  // namespace
