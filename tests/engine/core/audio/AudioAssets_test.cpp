/*
 * Runs the audio service on the asset folder staged by the build instead of on generated test
 * files. The test finds the root, installs it in the audio hooks, initialises the service and
 * registers the table of sounds by path and id. It then sets the buses and parameters and starts
 * some sounds, so a name that is absent from the banks shows up here. EventTable and the hooks are
 * static state, which is why the test resets them at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "AudioTestSupport.h"
#include "engine/core/audio/Audio.h"
#include "platform/os/ExecutablePath.h"

namespace
{
// The staged asset root of this build: $KIV_BIN_DIR/Assets, else bin/Assets beside tests/bin.
std::filesystem::path StagedAssetRoot()
{
    if (const char* bin = std::getenv("KIV_BIN_DIR"))
    {
        return std::filesystem::path(bin) / "Assets";
    }
    // For an executable in X/tests/bin this gives X/tests/bin/../../bin/Assets, which the file
    // system resolves to X/bin/Assets.
    return Kiv::Platform::ExecutablePath().parent_path() / ".." / ".." / "bin" / "Assets";
}

struct SoundRow
{
    std::uint32_t id;
    const char* path;
};

// Every sound the game registers at start-up, in its registration order.
constexpr SoundRow kGameSounds[] = {
    {1, "event:/Music"},
    {3, "event:/Player/Footstep"},
    {4, "event:/Player/Sprint"},
    {5, "event:/Player/Attack"},
    {6, "event:/Player/TakeDamage"},
    {7, "event:/Player/Defeat"},
    {8, "event:/Player/Bonk"},
    {9, "event:/Player/Fall"},
    {10, "event:/Player/Stun"},
    {11, "event:/Player/Glide Activate"},
    {12, "event:/Player/Glide Loop"},
    {13, "event:/Player/Jump"},
    {14, "event:/Player/Land"},
    {25, "event:/Enemy/Coward/Detect"},
    {26, "event:/Enemy/Coward/Footstep"},
    {27, "event:/Enemy/Coward/Hide"},
    {28, "event:/Enemy/Attack"},
    {29, "event:/Enemy/Defeat"},
    {30, "event:/Enemy/Footstep"},
    {31, "event:/WorldSoundEffect/SmashCrate"},
    {32, "event:/WorldSoundEffect/ScrapCollect"},
    {33, "event:/WorldSoundEffect/JetpackUnlock"},
    {15, "event:/WorldSoundEffect/PodAmbience"},
    {16, "event:/WorldSoundEffect/PodBreak"},
    {17, "event:/Crewmate/Detect"},
    {18, "event:/Crewmate/DialogueVoice"},
    {19, "event:/Crewmate/Slide"},
    {20, "event:/Crewmate/Takeoff"},
    {21, "event:/Ship/AmbienceBroken"},
    {22, "event:/Ship/AmbienceRepair"},
    {23, "event:/Ship/Crash"},
    {24, "event:/Ship/Takeoff"},
    {35, "event:/Interface/DialogueEnter"},
    {34, "event:/Interface/Blip"},
    {36, "event:/Interface/Hover"},
    {37, "event:/Interface/Start"},
    {38, "event:/Interface/Enter"},
    {39, "event:/Interface/Back"},
    {40, "event:/Interface/Dismiss"},
    {41, "event:/Interface/Toggle"},
};

// The staged banks and generated sounds, played on OpenAL Soft's output.
TEST(AudioAssetsTest, StagedBanksHoldEverySoundTheGameRegisters)
{
    const std::filesystem::path root = StagedAssetRoot();
    // Stops the test with the root in the message, since without the bank each check below would
    // fail with a less telling one.
    ASSERT_TRUE(std::filesystem::exists(root / "Audio/Desktop/Master.bank")) << root;
    Kiv::Audio::EventTable.clear();
    // Has to come before Init, so that the bank paths resolve under the staged root.
    Kiv::Tests::InstallTestHooks(root);
    {
        // The inner block destroys the service before the table is cleared and the hooks are
        // reset.
        Kiv::Audio audio;
        audio.Init();
        ASSERT_EQ(audio.GetLastResult(), 0);
        for (const SoundRow& row : kGameSounds)
        {
            EXPECT_TRUE(audio.RegisterEvent(row.path, row.id)) << row.path;
        }
        // The rows use the ids 1 to 41 except 2, which makes 40 entries.
        EXPECT_EQ(Kiv::Audio::EventTable.size(), 40u);
        EXPECT_TRUE(audio.SetBusVolume("bus:/Music", 0.8f));
        EXPECT_TRUE(audio.SetBusVolume("bus:/SFX", 0.8f));
        for (const char* name : {"Lowpass", "Track", "VolOverride"})
        {
            EXPECT_TRUE(audio.SetGlobalParameter(name, 1.0f)) << name;
        }

        const Kiv::AudioHandle music = audio.CreateInstance(1);
        EXPECT_TRUE(audio.StartInstance(music));
        const Kiv::AudioHandle glide = audio.CreateInstance(12);
        EXPECT_TRUE(audio.SetParameter(glide, "Loop", 1.0f));
        CommonUtilities::Matrix4x4<float> start;
        start.SetPosition({4500.0f, 850.0f, 1350.0f});
        EXPECT_TRUE(audio.PlayOneShot(41, &start));
        // None of these ids is in the table: 0 lies below it, 2 is its gap and 42 comes just after
        // the last one.
        for (std::uint32_t id : {0u, 2u, 42u})
        {
            EXPECT_FALSE(audio.PlayOneShot(id)) << id;
        }
        audio.Update();
    }
    Kiv::Audio::EventTable.clear();
    Kiv::AudioHooks::Reset();
}
}  // namespace
