/*
 * Reads the shipped level list and each level it names, then compares the resulting records with
 * the raw JSON and with what a playable level needs. Both tests set the asset root and load the
 * list themselves, so either can run alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "engine/assets/AssetRoots.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/level/LevelManager.h"

// The game's own level list and level files read without losing anything.
TEST(SampleLevels, EveryListedLevelReadsCompletely)
{
    EngineAssetRoot = KIV_ENGINE_ASSETS;
    ASSERT_TRUE(LevelLoader::Get().LoadLevelList());
    EXPECT_EQ(LevelLoader::Get().GetLevelNames(), (std::vector<std::string>{"lvmenu", "lvhub", "lv02"}));
    // The index is the position in the loaded list, counted from zero, so reordering the list
    // changes these numbers.
    EXPECT_EQ(Kiv::LevelManager::FindLevelIndex("lvhub"), 1);
    EXPECT_EQ(Kiv::LevelManager::FindLevelIndex("lv02"), 2);

    for (const std::string& level : LevelLoader::Get().GetLevelNames())
    {
        const std::string path = "Levels/" + level + "/" + level + "_Level.json";
        rapidjson::Document document;
        // Parses the same file a second time without the record reader, which gives independent
        // counts to compare with.
        ASSERT_TRUE(LevelLoader::LoadJsonFile(path, document)) << level;
        const std::vector<ActorRecord> records = LevelLoader::Get().LoadLevelFile(path, nullptr);
        // Nothing in the content is dropped by the reader.
        ASSERT_EQ(records.size(), document["Actors"].Size()) << level;
        std::size_t players = 0;
        std::size_t directionalLights = 0;
        std::size_t floors = 0;
        for (std::size_t i = 0; i < records.size(); ++i)
        {
            const ActorRecord& record = records[i];
            // Comparing by index relies on the records keeping the file's actor order; the sizes
            // were asserted equal above, so the index is valid in both.
            EXPECT_EQ(record.components.size(),
                      document["Actors"][static_cast<rapidjson::SizeType>(i)]["Components"].Size())
                << level << " " << record.name;
            // Adds up matching tags and not actors, so one actor tagged "player" twice would also
            // break the expected total of one.
            players += static_cast<std::size_t>(std::count(record.tags.begin(), record.tags.end(), "player"));
            for (const auto& component : record.components)
            {
                directionalLights += component->kind == DirectionalLightKind ? 1 : 0;
                // The cast gives null for other kinds of record, which then add nothing to the
                // floors.
                const auto* body = dynamic_cast<const PhysXComponentRecord*>(component.get());
                floors += body != nullptr && body->actorType == PhysXActorType::Static ? 1 : 0;
            }
        }
        EXPECT_EQ(players, 1u) << level;
        EXPECT_EQ(directionalLights, 1u) << level;
        EXPECT_GE(floors, 1u) << level;
    }
}

TEST(SampleLevels, LevelExitsNameListedLevels)
{
    EngineAssetRoot = KIV_ENGINE_ASSETS;
    ASSERT_TRUE(LevelLoader::Get().LoadLevelList());
    const auto& names = LevelLoader::Get().GetLevelNames();
    for (const std::string& level : names)
    {
        for (const ActorRecord& record :
             LevelLoader::Get().LoadLevelFile("Levels/" + level + "/" + level + "_Level.json", nullptr))
        {
            if (std::find(record.tags.begin(), record.tags.end(), "leveltransition") == record.tags.end())
            {
                continue;
            }
            // Takes the first tag that starts with "lv" as the destination. "leveltransition"
            // starts with "le", so the marker tag itself can't match.
            const auto target = std::find_if(record.tags.begin(), record.tags.end(),
                                             [](const RecordText& tag) { return tag.starts_with("lv"); });
            // Has to stop the test on failure, because the next check dereferences the iterator.
            ASSERT_NE(target, record.tags.end()) << level;
            EXPECT_NE(std::find(names.begin(), names.end(), std::string_view(*target)), names.end())
                << *target;
        }
    }
}
