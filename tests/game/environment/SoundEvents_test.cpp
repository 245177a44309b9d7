/*
 * Checks the sound event table from two sides: against the bank files on disk, and against what
 * InitializeSoundEvents does with it at run time. The first test parses the staged banks as JSON
 * and looks up each table entry by path. The others start engine services, with or without a
 * recording audio backend, then look at the static event table and the recorded calls. That table
 * is shared by the whole process, so the last test passes only if nothing from an earlier one is
 * left in it.
 */
#include "game/SoundEvents.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <rapidjson/document.h>

#include "GameTestSupport.h"
#include "engine/core/ServiceRegistry.h"

namespace
{
using Call = Kiv::Platform::Audio::RecordingBackend::Call;

// A missing file reads as empty text, which fails to parse. That failure is not fatal, so callers
// still get a document and must check its shape before indexing it.
rapidjson::Document ReadJson(const std::filesystem::path& path)
{
    std::ifstream file(path);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    rapidjson::Document document;
    document.Parse(text.c_str());
    EXPECT_FALSE(document.HasParseError()) << path;
    return document;
}

// Counts over everything recorded since the last ClearRecords.
std::size_t LoopedPlays(const Kiv::Platform::Audio::RecordingBackend& recording)
{
    std::size_t count = 0;
    for (const auto& record : recording.Records())
    {
        count += record.call == Call::PlayVoice && record.flag ? 1 : 0;
    }
    return count;
}

// The sample banks hold exactly the table's events, each with a sound that the build generated, and the
// music with its six sections.
TEST(SoundEvents, TheBanksHoldEveryEventOfTheTable)
{
    const std::filesystem::path desktop = GameTest::StagedAssets() / "Audio/Desktop";
    const rapidjson::Document master = ReadJson(desktop / "Master.bank");
    const rapidjson::Document strings = ReadJson(desktop / "Master.strings.bank");
    ASSERT_TRUE(master.IsObject() && master.HasMember("events"));
    std::set<std::string> names;
    for (const auto& name : strings["strings"].GetArray())
    {
        names.insert(name.GetString());
    }

    std::set<std::uint32_t> ids;
    for (const SoundEventEntry& entry : SoundEventTable)
    {
        // The insert reports false when the id is already in the set, which catches duplicates.
        EXPECT_TRUE(ids.insert(entry.id).second) << "id " << entry.id << " twice";
        EXPECT_TRUE(names.count(entry.path)) << entry.path << " not in the strings bank";
        const rapidjson::Value* found = nullptr;
        for (const auto& event : master["events"].GetArray())
        {
            if (std::string(event["path"].GetString()) == entry.path)
            {
                found = &event;
            }
        }
        ASSERT_NE(found, nullptr) << entry.path;
        std::vector<std::string> sounds;
        // An event lists several files under "sounds" or names a single one under "sound"; both
        // end up in the same list.
        if (found->HasMember("sounds"))
        {
            for (const auto& sound : (*found)["sounds"].GetArray())
            {
                sounds.emplace_back(sound.GetString());
            }
        }
        else
        {
            sounds.emplace_back((*found)["sound"].GetString());
        }
        EXPECT_EQ(sounds.size(), entry.id == MusicSoundId ? 6u : 1u) << entry.path;
        for (const std::string& sound : sounds)
        {
            EXPECT_TRUE(std::filesystem::is_regular_file(desktop / sound)) << sound;
        }
    }
    // Each table path was found above, so equal sizes rule out extra bank events as long as no
    // path repeats.
    EXPECT_EQ(master["events"].Size(), SoundEventTable.size()) << "the banks hold no event outside the table";
    EXPECT_EQ(ids.size(), 40u);
    EXPECT_FALSE(ids.count(0));
    EXPECT_FALSE(ids.count(2));
    // The set is sorted, so its last element is the highest id. 1 to 41 without 2 makes 40 ids, so
    // no other gap exists.
    EXPECT_EQ(*ids.rbegin(), 41u);
    // Registration order differs from id order in two places.
    EXPECT_EQ(SoundEventTable[13].id, 25u);
    EXPECT_EQ(SoundEventTable[22].id, 15u);
    // In id order, index 32 would hold 34 and index 33 would hold 35; here they are swapped.
    EXPECT_EQ(SoundEventTable[32].id, 35u);
    EXPECT_EQ(SoundEventTable[33].id, 34u);
}

TEST(SoundEvents, RegistersTheTableAndStartsTheMusic)
{
    GameTest::EngineServices services{GameTest::EngineServices::Renderer::DeviceOnly};
    auto* recording = services.RegisterRecordingAudio();
    ASSERT_NE(recording, nullptr);
    // Drops calls recorded during setup, so the count below covers only InitializeSoundEvents.
    recording->ClearRecords();
    InitializeSoundEvents();

    ASSERT_EQ(Kiv::Audio::EventTable.size(), 40u);
    for (const SoundEventEntry& entry : SoundEventTable)
    {
        EXPECT_EQ(Kiv::Audio::EventTable.at(entry.id), entry.path);
    }
    EXPECT_EQ(LoopedPlays(*recording), 1u) << "one music instance, looping";

    Kiv::Audio* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>();
    // The two gaps in the ids, and the first number past the highest.
    for (std::uint32_t unbound : {0u, 2u, 42u})
    {
        EXPECT_FALSE(audio->PlayOneShot(unbound)) << unbound;
    }
    for (std::uint32_t unplayed : {10u, 18u, 19u, 21u, 22u, 23u, 24u, 27u})
    {
        EXPECT_TRUE(audio->PlayOneShot(unplayed)) << "bound although no one plays it: " << unplayed;
    }

    // A second call binds nothing new but starts a second music instance.
    recording->ClearRecords();
    InitializeSoundEvents();
    EXPECT_EQ(Kiv::Audio::EventTable.size(), 40u);
    EXPECT_EQ(LoopedPlays(*recording), 1u);
}

TEST(SoundEvents, NothingWithoutAnAudioService)
{
    GameTest::EngineServices services{GameTest::EngineServices::Renderer::DeviceOnly};
    InitializeSoundEvents();
    EXPECT_TRUE(Kiv::Audio::EventTable.empty());
}
}  // namespace
