/*
 * Feeds BankManifest::Parse with JSON text held in the source and compares the result code and the
 * filled structure, so no bank file is touched. The refused texts run as one parameterised test,
 * which also checks that the output comes back emptied and a reason is given. One accepted text
 * gives the numbers of an event values that can be told apart, so that a value read into the wrong
 * member shows.
 */
#include "platform/audio/BankManifest.h"

#include <gtest/gtest.h>

using namespace Kiv::Platform::Audio;

namespace
{
// One text that Parse must refuse, with the code it must give.
struct BadBank
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    const char* text;
    Result expected;
};

class BankManifestBadTest : public testing::TestWithParam<BadBank>
{
};

TEST_P(BankManifestBadTest, RefusesTheWholeBank)
{
    BankManifest manifest;
    // An entry put in beforehand, so that the check below fails if Parse refuses the text but
    // leaves the old content standing.
    manifest.buses.push_back("left over");
    std::string why;
    EXPECT_EQ(BankManifest::Parse(GetParam().text, manifest, &why), GetParam().expected);
    // The reason is checked for presence only; its wording is free.
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(manifest.buses.empty());
    EXPECT_TRUE(manifest.events.empty());
}

// Holds the two members without braces: a case puts "{" in front and goes on with a comma, so its
// text passes the format and version checks and fails on the member it is about.
#define BANK_HEAD R"("format": "kiv-audio-bank", "version": 1)"
// A newer version has its own code, BankVersion; the other refusals are BankMalformed, even for a
// version given as text.
INSTANTIATE_TEST_SUITE_P(
    Cases, BankManifestBadTest,
    testing::Values(
        BadBank{"NotJson", "{ this is not json", Result::BankMalformed},
        BadBank{"Empty", "", Result::BankMalformed}, BadBank{"Array", "[]", Result::BankMalformed},
        // A number beyond the double's range is an error of its own kind in the JSON reader.
        BadBank{"NumberTooLarge", R"({"format": "kiv-audio-bank", "version": 1e999})", Result::BankMalformed},
        BadBank{"NoFormat", R"({"version": 1})", Result::BankMalformed},
        BadBank{"OtherFormat", R"({"format": "something", "version": 1})", Result::BankMalformed},
        BadBank{"VersionText", R"({"format": "kiv-audio-bank", "version": "1"})", Result::BankMalformed},
        BadBank{"FutureVersion", R"({"format": "kiv-audio-bank", "version": 2})", Result::BankVersion},
        BadBank{"BusesNotArray", "{" BANK_HEAD R"(, "buses": "bus:/"})", Result::BankMalformed},
        BadBank{"BusWithoutPrefix", "{" BANK_HEAD R"(, "buses": ["Music"]})", Result::BankMalformed},
        BadBank{"EventWithoutPath", "{" BANK_HEAD R"(, "events": [{"sound": "a.wav"}]})",
                Result::BankMalformed},
        BadBank{"EventPathPrefix", "{" BANK_HEAD R"(, "events": [{"path": "Music", "sound": "a.wav"}]})",
                Result::BankMalformed},
        BadBank{"EventWithoutSound", "{" BANK_HEAD R"(, "events": [{"path": "event:/A"}]})",
                Result::BankMalformed},
        BadBank{"LoopNotBool",
                "{" BANK_HEAD R"(, "events": [{"path": "event:/A", "sound": "a.wav", "loop": 1}]})",
                Result::BankMalformed},
        BadBank{
            "DistancesReversed",
            "{" BANK_HEAD
            R"(, "events": [{"path": "event:/A", "sound": "a.wav", "minDistance": 5, "maxDistance": 1}]})",
            Result::BankMalformed},
        BadBank{
            "UnknownEffect",
            "{" BANK_HEAD
            R"(, "events": [{"path": "event:/A", "sound": "a.wav", "effects": [{"type": "echo", "parameter": "X"}]}]})",
            Result::BankMalformed},
        BadBank{"ParameterDefaultOutOfRange",
                "{" BANK_HEAD R"(, "parameters": [{"name": "X", "min": 0, "max": 1, "default": 3}]})",
                Result::BankMalformed}),
    [](const testing::TestParamInfo<BadBank>& info) { return std::string(info.param.name); });

TEST(BankManifestTest, ReadsEveryMemberOfAnEvent)
{
    const char* text = R"({"format": "kiv-audio-bank", "version": 1,
      "strings": ["event:/A", "bus:/SFX"],
      "buses": ["bus:/SFX"],
      "parameters": [{"name": "Lowpass", "seekSpeed": 4}],
      "events": [{"path": "event:/A", "sounds": ["a.wav", "b.wav"], "bus": "bus:/SFX", "loop": true, "3d": true,
                  "minDistance": 2, "maxDistance": 30, "volume": 0.5, "fadeOut": 1.5,
                  "parameters": [{"name": "Loop", "min": 0, "max": 1, "default": 1}],
                  "effects": [{"type": "lowpass", "parameter": "Lowpass", "gainHF": 0.25},
                              {"type": "sustain", "parameter": "Loop"}]}]})";
    BankManifest manifest;
    ASSERT_EQ(BankManifest::Parse(text, manifest), Result::Ok);
    ASSERT_EQ(manifest.buses, std::vector<std::string>{"bus:/SFX"});
    // This parameter gives no min, max or default, so the three are optional.
    ASSERT_EQ(manifest.parameters.size(), 1u);
    EXPECT_FLOAT_EQ(manifest.parameters[0].seekSpeed, 4.0f);
    ASSERT_EQ(manifest.events.size(), 1u);
    const EventDefinition& event = manifest.events[0];
    EXPECT_EQ(event.path, "event:/A");
    EXPECT_EQ(event.sounds, (std::vector<std::string>{"a.wav", "b.wav"}));
    EXPECT_EQ(event.bus, "bus:/SFX");
    EXPECT_TRUE(event.loop);
    // Comes from the "3d" member of the text.
    EXPECT_TRUE(event.positional);
    EXPECT_FLOAT_EQ(event.minDistance, 2.0f);
    EXPECT_FLOAT_EQ(event.maxDistance, 30.0f);
    EXPECT_FLOAT_EQ(event.volume, 0.5f);
    EXPECT_FLOAT_EQ(event.fadeOut, 1.5f);
    ASSERT_EQ(event.parameters.size(), 1u);
    EXPECT_FLOAT_EQ(event.parameters[0].defaultValue, 1.0f);
    ASSERT_EQ(event.effects.size(), 2u);
    EXPECT_EQ(event.effects[0].kind, EffectKind::Lowpass);
    // A low-pass keeps its "gainHF" in amount.
    EXPECT_FLOAT_EQ(event.effects[0].amount, 0.25f);
    EXPECT_EQ(event.effects[1].kind, EffectKind::Sustain);
}

}  // namespace
