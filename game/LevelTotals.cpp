/*
 * Walks the actor records of a fixed range of level files and adds up what their tags are worth.
 */
#include "game/LevelTotals.h"

#include <fmt/format.h>

#include "engine/assets/ContentSurvey.h"
#include "engine/world/level/LevelLoader.h"

LevelTotals CountLevelTotals(const std::string& levelsFolder, const std::vector<std::string>& levelNames)
{
    constexpr std::size_t FirstCounted = 1;  // the hub
    constexpr std::size_t LastCounted = 4;   // the last action level
    LevelTotals totals;
    // The loads of these levels name what they refuse; the count only looks them over.
    const Kiv::ContentSurvey survey;
    // Both limits apply: with three names in the list, only indexes 1 and 2 are read.
    for (std::size_t index = FirstCounted; index <= LastCounted && index < levelNames.size(); ++index)
    {
        const std::string path = fmt::format("{0}/{1}/{1}_Level.json", levelsFolder, levelNames[index]);
        for (const ActorRecord& record : LevelLoader::Get().LoadLevelFile(path, nullptr, false))
        {
            // The tags are added independently, so an actor tagged both "enemy" and "chest" counts
            // 3 + 5 = 8.
            for (const RecordText& tag : record.tags)
            {
                if (tag == "collectible")
                {
                    totals.collectibles = static_cast<std::uint16_t>(totals.collectibles + 1);
                }
                else if (tag == "enemy")
                {
                    // The sum is computed as int and cut back to 16 bits, so 65534 + 3 would end
                    // as 1.
                    totals.collectibles = static_cast<std::uint16_t>(totals.collectibles + 3);
                }
                else if (tag == "chest")
                {
                    totals.collectibles = static_cast<std::uint16_t>(totals.collectibles + 5);
                }
                else if (tag == "crewmatepod")
                {
                    totals.crewmates = static_cast<std::uint16_t>(totals.crewmates + 1);
                }
            }
        }
    }
    return totals;
}
