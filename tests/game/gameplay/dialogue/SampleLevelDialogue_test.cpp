// What the sample levels' crewmates say, against what the level files hold: a crewmate speaks of the level
// the player stands in, so its lines name nothing that level lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/world/level/LevelLoader.h"
#include "game/gameplay/dialogue/DialogueTable.h"

namespace
{
// The line's words in lower case, punctuation dropped.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words(1);
    for (const char c : line)
    {
        if (std::isalpha(static_cast<unsigned char>(c)) != 0)
        {
            words.back() += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        else if (!words.back().empty())
        {
            words.emplace_back();
        }
    }
    return words;
}

bool Tagged(const ActorRecord& record, const char* tag)
{
    return std::find(record.tags.begin(), record.tags.end(), tag) != record.tags.end();
}

// For every pod of the sample levels, the dialogue its tag names (each pod hands it to its crewmate), and the
// default crewmate dialogue (a pod without a dialogue tag speaks it): no line speaks of what none of the
// levels has (falls, a river, a bridge that fell), and every landmark a line names stands in that pod's
// level.
TEST(SampleLevelDialogue, CrewmatesSpeakOnlyOfWhatTheirLevelHolds)
{
    const std::vector<std::string> absent = {"falls", "waterfall", "river",     "lake", "cave",
                                             "fell",  "fallen",    "collapsed", "broke"};
    struct Landmark
    {
        const char* word;
        std::function<bool(const ActorRecord&)> is;
    };
    const std::vector<Landmark> landmarks = {
        {"bridge", [](const ActorRecord& r) { return Tagged(r, "bridge"); }},
        {"bridges", [](const ActorRecord& r) { return Tagged(r, "bridge"); }},
        {"platform", [](const ActorRecord& r) { return Tagged(r, "hiddenplatform"); }},
        {"lookout", [](const ActorRecord& r) { return r.name == "Lookout"; }},
        {"tower", [](const ActorRecord& r) { return r.name == "Tower"; }},
        {"gap", [](const ActorRecord& r) { return r.name == "CrashSite"; }},
        {"ledge", [](const ActorRecord& r) { return Tagged(r, "ledge"); }},
        {"arch", [](const ActorRecord& r) { return Tagged(r, "leveltransition"); }},
    };
    int pods = 0;
    for (const std::string level : {"lvhub", "lv02"})
    {
        const std::filesystem::path path =
            std::filesystem::path(KIV_ASSET_DIR) / "Levels" / level / (level + "_Level.json");
        ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path;
        const std::vector<ActorRecord> records = LevelLoader::Get().LoadLevelFile(path.string(), nullptr);
        ASSERT_FALSE(records.empty()) << path;
        std::vector<const Dialogue*> spoken = {&DialogueTable::DefaultCrewmateDialogue};
        for (const ActorRecord& record : records)
        {
            if (!Tagged(record, "crewmatepod"))
            {
                continue;
            }
            ++pods;
            for (const auto& tag : record.tags)
            {
                if (const Dialogue* dialogue = DialogueTable::Find(std::string(tag)))
                {
                    spoken.push_back(dialogue);
                    break;
                }
            }
        }
        for (const Dialogue* dialogue : spoken)
        {
            for (const std::string& line : dialogue->lines)
            {
                SCOPED_TRACE(level + ", " + dialogue->speaker + ": \"" + line + "\"");
                for (const std::string& word : Words(line))
                {
                    EXPECT_EQ(std::count(absent.begin(), absent.end(), word), 0) << word;
                    for (const Landmark& landmark : landmarks)
                    {
                        if (word == landmark.word)
                        {
                            EXPECT_TRUE(std::any_of(records.begin(), records.end(), landmark.is))
                                << "no " << word << " in " << level;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GE(pods, 2) << "the action level's two pods";
}
}  // namespace
