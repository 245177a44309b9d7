/*
 * Exercises the audio service from its public calls down to the output. A RecordingBackend keeps
 * the calls the service makes to its output, and time is a number that the test sets. A test
 * usually makes a ready service, performs some operations, moves now_ on, calls Update and then
 * reads the records or the instance count. Later tests remove or damage the bank files and expect
 * the operations to be refused while start-up still completes. The table of event ids is static,
 * so each test has to begin with it empty.
 */
#include "engine/core/audio/Audio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "platform/audio/RecordingBackend.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PipeWatch.h"

namespace
{
namespace Pa = Kiv::Platform::Audio;
using Call = Pa::RecordingBackend::Call;
using Kiv::Audio;
using Kiv::AudioHandle;

// The audio service over the recording output and a clock moved by hand, with the test banks at a
// temporary asset root.
class AudioTest : public testing::Test
{
protected:
    // The assets_ member has already written its files by now, so the hooks can point at them
    // before a test calls Init.
    void SetUp() override
    {
        Audio::EventTable.clear();
        Kiv::Tests::InstallTestHooks(assets_.Root());
    }
    void TearDown() override
    {
        Audio::EventTable.clear();
        Kiv::AudioHooks::Reset();
    }

    // The service gets functions that refer to this fixture, so it must not outlive it. The tests
    // keep it in a local variable, which is gone before TearDown runs.
    std::unique_ptr<Audio> MakeAudio()
    {
        Pa::SystemSettings settings;
        settings.clock = [this] { return now_; };
        settings.makeOutput = [this]() -> std::unique_ptr<Pa::OutputBackend>
        {
            auto output = std::make_unique<Pa::RecordingBackend>();
            // The raw pointer is taken before ownership passes to the service. It is set only once
            // the service asks for its output, and it is valid only as long as the service keeps
            // that output.
            recording_ = output.get();
            return output;
        };
        return std::make_unique<Audio>(settings);
    }

    // The ids 1, 12, 13 and 30 are used as plain numbers in the tests below. The checks are EXPECT
    // and not ASSERT because ASSERT returns without a value, which a function with a result does
    // not allow.
    std::unique_ptr<Audio> MakeReadyAudio()
    {
        auto audio = MakeAudio();
        audio->Init();
        EXPECT_EQ(audio->GetLastResult(), 0);
        EXPECT_TRUE(audio->RegisterEvent("event:/Music", 1));
        EXPECT_TRUE(audio->RegisterEvent("event:/Player/Jump", 13));
        EXPECT_TRUE(audio->RegisterEvent("event:/Enemy/Footstep", 30));
        EXPECT_TRUE(audio->RegisterEvent("event:/Player/Glide Loop", 12));
        return audio;
    }

    // Reduces the records to the kind of call, in the order made, so that a whole sequence can be
    // compared at once. What it covers starts at the last ClearRecords.
    std::vector<Call> CallsSinceClear() const
    {
        std::vector<Call> calls;
        for (const auto& record : recording_->Records())
        {
            calls.push_back(record.call);
        }
        return calls;
    }

    Kiv::Tests::TestAudioAssets assets_;
    double now_ = 0.0;
    Pa::RecordingBackend* recording_ = nullptr;
};

// Either part can make a handle invalid: an id of 0, or an instance number of 0xFFFFFFFF. The
// number 0 is a valid one, being the first given out.
TEST(AudioHandleTest, InvalidUnlessBothPartsAreSet)
{
    EXPECT_FALSE(AudioHandle{}.IsValid());
    EXPECT_EQ(AudioHandle::Invalid(), (AudioHandle{0, 0xFFFFFFFF}));
    EXPECT_FALSE((AudioHandle{0, 0}).IsValid());
    EXPECT_FALSE((AudioHandle{5, 0xFFFFFFFF}).IsValid());
    EXPECT_TRUE((AudioHandle{5, 0}).IsValid());
}

TEST_F(AudioTest, InitOpensTheOutputAndSetsUpTheListenerSpace)
{
    auto audio = MakeAudio();
    audio->Init();
    ASSERT_NE(audio->GetSystem(), nullptr);
    EXPECT_EQ(audio->GetLastResult(), 0);
    // The flags gather over all records, so the test asks that both calls were made but not in
    // which order or at which place.
    bool opened = false;
    bool doppler = false;
    for (const auto& record : recording_->Records())
    {
        opened = opened || (record.call == Call::Open && record.value == 128.0f);
        // 100 units a metre: the speed of sound in centimetres per second.
        doppler = doppler || (record.call == Call::SetDoppler && record.value == 1.0f &&
                              std::abs(record.extra - 34330.0f) < 1.0f);
    }
    EXPECT_TRUE(opened);
    EXPECT_TRUE(doppler);
    EXPECT_TRUE(audio->SetBusVolume("bus:/Music", 0.5f));
    EXPECT_TRUE(audio->SetBusVolume("bus:/SFX", 0.5f));
    EXPECT_FALSE(audio->SetBusVolume("bus:/Nothing", 0.5f));
    EXPECT_TRUE(audio->SetGlobalParameter("Track", 2.0f));
    EXPECT_FALSE(audio->SetGlobalParameter("Nothing", 1.0f));
    // Reads the result left by the failed call just above, so no other service call may come
    // between the two.
    EXPECT_EQ(audio->GetLastResult(), static_cast<std::int32_t>(Pa::Result::ParameterNotFound));
}

TEST_F(AudioTest, RegisterEventKeepsTheFirstPathOfAnId)
{
    auto audio = MakeReadyAudio();
    EXPECT_FALSE(audio->RegisterEvent("event:/Player/Jump", 1));  // id 1 is the music already
    EXPECT_EQ(Audio::EventTable.at(1), "event:/Music");
    // The banks hold no such path. The refusal must not leave an entry for id 2 behind either.
    EXPECT_FALSE(audio->RegisterEvent("event:/Player/Nothing", 2));
    EXPECT_EQ(Audio::EventTable.count(2), 0u);
    EXPECT_TRUE(audio->RegisterEvent("event:/Player/Jump", 14));  // a path may serve several ids
}

TEST_F(AudioTest, InstanceNumbersCountPerEventPath)
{
    auto audio = MakeReadyAudio();
    // Ids 13 and 14 now share one path and therefore one count: 13 gets number 0 and 14 gets
    // number 1, while the music begins again at 0.
    ASSERT_TRUE(audio->RegisterEvent("event:/Player/Jump", 14));
    EXPECT_EQ(audio->CreateInstance(13), (AudioHandle{13, 0}));
    EXPECT_EQ(audio->CreateInstance(14), (AudioHandle{14, 1}));
    EXPECT_EQ(audio->CreateInstance(1), (AudioHandle{1, 0}));
    EXPECT_EQ(audio->CreateInstance(2), AudioHandle::Invalid());
    EXPECT_EQ(audio->CreateInstance(0), AudioHandle::Invalid());
}

TEST_F(AudioTest, KeptInstanceStartsStopsAndStartsAgain)
{
    auto audio = MakeReadyAudio();
    const AudioHandle music = audio->CreateInstance(1);
    ASSERT_TRUE(music.IsValid());
    EXPECT_TRUE(audio->StartInstance(music));
    // Mode 0 lets the music fade out, and its bank entry has a fadeOut of 1, so at 2.0 the fade is
    // over. The later stop with mode 1 shows that stopping an instance that has already ended
    // still succeeds.
    EXPECT_TRUE(audio->StopInstance(music, 0));
    now_ = 2.0;  // past the music's fade-out
    audio->Update();
    EXPECT_TRUE(audio->StopInstance(music, 1));
    EXPECT_TRUE(audio->StartInstance(music));  // the handle never expires
    EXPECT_TRUE(audio->SetParameter(music, "Nothing", 1.0f) == false);

    EXPECT_FALSE(audio->StopInstance(AudioHandle::Invalid(), 1));
    EXPECT_FALSE(audio->StartInstance(AudioHandle::Invalid()));
    EXPECT_FALSE(audio->StartInstance(AudioHandle{1, 7}));    // a number never given out
    EXPECT_FALSE(audio->StopInstance(AudioHandle{2, 0}, 1));  // an id never registered
    EXPECT_FALSE(audio->StopInstance(music, 5));              // no such stop mode
}

TEST_F(AudioTest, InstanceParameterSteersItsOwnInstance)
{
    auto audio = MakeReadyAudio();
    const AudioHandle glide = audio->CreateInstance(12);
    ASSERT_TRUE(audio->StartInstance(glide));
    // Loop starts at its default of 1, which sustains the sound. With 0 the loop is not taken up
    // again after the current pass.
    EXPECT_TRUE(audio->SetParameter(glide, "Loop", 0.0f));
    EXPECT_FALSE(audio->SetParameter(glide, "Lowpass", 1.0f));  // global, not the instance's
    EXPECT_FALSE(audio->SetParameter(AudioHandle::Invalid(), "Loop", 1.0f));
    now_ = 0.25;  // the 200 ms loop plays out its pass and stops
    audio->Update();
    // Preset to the opposite of what is expected, so a call that left it untouched could not pass
    // the check.
    Pa::PlaybackState state = Pa::PlaybackState::Playing;
    ASSERT_EQ(audio->GetSystem()->GetPlaybackState(Pa::EventInstanceHandle{0, 1}, state), Pa::Result::Ok);
    EXPECT_EQ(state, Pa::PlaybackState::Stopped);
}

TEST_F(AudioTest, PlayOneShotOfUnregisteredIdTouchesNothing)
{
    auto audio = MakeReadyAudio();
    recording_->ClearRecords();
    // A refused id must leave even the last result as it was, unlike an unknown parameter name,
    // which sets it.
    const std::int32_t before = audio->GetLastResult();
    for (std::uint32_t id : {0u, 2u, 42u})
    {
        EXPECT_FALSE(audio->PlayOneShot(id));
    }
    EXPECT_TRUE(recording_->Records().empty());
    EXPECT_EQ(audio->GetLastResult(), before);
    EXPECT_EQ(audio->GetSystem()->InstanceCount(), 0);
}

TEST_F(AudioTest, PlayOneShotStartsReleasesThenPlaces)
{
    auto audio = MakeReadyAudio();
    // Set-up has already made calls to the output; dropping them lets the whole sequence below be
    // compared and the index 5 be used.
    recording_->ClearRecords();
    CommonUtilities::Matrix4x4<float> transform;
    transform.SetPosition({4500.0f, 850.0f, 1350.0f});
    ASSERT_TRUE(audio->PlayOneShot(30, &transform));
    // Placed after the start (and the release); the distance from the listener then lowers the gain.
    const std::vector<Call> expected = {
        Call::AcquireVoice, Call::SetVoicePlacement, Call::SetVoiceGain, Call::SetVoiceLowpass,
        Call::PlayVoice,    Call::SetVoicePlacement, Call::SetVoiceGain};
    EXPECT_EQ(CallsSinceClear(), expected);
    // Index 5 is the second SetVoicePlacement, the one after PlayVoice. The one at index 1 belongs
    // to the start, before the transform is applied.
    const auto placed = recording_->Records()[5];
    EXPECT_TRUE(placed.flag);
    EXPECT_FLOAT_EQ(placed.position.x, 4500.0f);
    EXPECT_FLOAT_EQ(placed.position.y, 850.0f);
    EXPECT_FLOAT_EQ(placed.position.z, 1350.0f);

    EXPECT_EQ(audio->GetSystem()->InstanceCount(), 1);
    now_ = 0.1;  // the 50 ms sound has ended: the released instance frees itself
    audio->Update();
    EXPECT_EQ(audio->GetSystem()->InstanceCount(), 0);
    EXPECT_EQ(CallsSinceClear().back(), Call::ReleaseVoice);

    ASSERT_TRUE(audio->PlayOneShot(13));  // without a transform: not placed
    EXPECT_NE(CallsSinceClear().back(), Call::SetVoicePlacement);
}

TEST_F(AudioTest, StartInstanceWithActorPlacesItAtTheActor)
{
    auto audio = MakeReadyAudio();
    const AudioHandle footstep = audio->CreateInstance(30);
    Actor actor;
    actor.transform.SetPosition({10.0f, 20.0f, 30.0f});
    // Cleared only after the instance exists, so the records hold nothing but the start and its
    // placement. The placement is the last call here, whereas in the one-shot test a gain change
    // follows it.
    recording_->ClearRecords();
    ASSERT_TRUE(audio->StartInstance(footstep, &actor));
    const auto placed = recording_->Records().back();
    EXPECT_EQ(placed.call, Call::SetVoicePlacement);
    EXPECT_FLOAT_EQ(placed.position.z, 30.0f);
}

TEST_F(AudioTest, ListenerFollowsItsActor)
{
    auto audio = MakeReadyAudio();
    recording_->ClearRecords();
    audio->UpdateListener();  // no listener: nothing happens
    EXPECT_TRUE(recording_->Records().empty());

    Actor camera;
    // Rows: right, up (scaled by 2), forward (scaled by 3), position.
    camera.transform = CommonUtilities::Matrix4x4<float>(
        std::array<float, 16>{1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 100, 200, 300, 1});
    // The service keeps the pointer and reads the actor at each UpdateListener. That is why the
    // controller set further down takes effect without a second SetListener.
    audio->SetListener(&camera);
    audio->UpdateListener();
    auto records = recording_->Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].call, Call::SetListener);
    EXPECT_FLOAT_EQ(records[0].position.x, 100.0f);
    EXPECT_FLOAT_EQ(records[0].position.z, 300.0f);
    // The directions must arrive at unit length: forward has length 3 in the matrix and up has
    // length 2, and both are recorded as 1.
    EXPECT_NEAR(records[0].forward.z, 1.0f, 1e-3f);
    EXPECT_NEAR(records[0].up.y, 1.0f, 1e-3f);
    EXPECT_FLOAT_EQ(records[0].velocity.x, 0.0f);  // no character controller

    camera.hasController = true;
    camera.controllerVelocity = {0.0f, -981.0f, 50.0f};
    audio->UpdateListener();
    records = recording_->Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_FLOAT_EQ(records[1].velocity.y, -981.0f);
    EXPECT_FLOAT_EQ(records[1].velocity.z, 50.0f);

    // Null detaches the listener, after which an update makes no call and the count stays at 2.
    audio->SetListener(nullptr);
    audio->UpdateListener();
    EXPECT_EQ(recording_->Records().size(), 2u);
}

TEST_F(AudioTest, PauseLowpassReachesPlayingSounds)
{
    auto audio = MakeReadyAudio();
    const AudioHandle music = audio->CreateInstance(1);
    ASSERT_TRUE(audio->StartInstance(music));
    ASSERT_TRUE(audio->SetGlobalParameter("Lowpass", 1.0f));
    // The parameter is set before the records are cleared, so the filter change looked for below
    // has to come from Update. With Lowpass at 1 the music's lowpass effect applies its full
    // gainHF, hence the 0.1.
    recording_->ClearRecords();
    now_ = 0.016;
    audio->Update();
    bool filtered = false;
    for (const auto& record : recording_->Records())
    {
        filtered =
            filtered || (record.call == Call::SetVoiceLowpass && std::abs(record.value - 0.1f) < 1e-5f);
    }
    EXPECT_TRUE(filtered);
}

// One way to damage the banks. Removals are done before masterText is written, so a row with both
// would end up with the new text. The name becomes part of the test's name and may hold only
// letters, digits and underscores.
struct BrokenAssets
{
    const char* name;
    bool removeStrings;
    bool removeMaster;
    const char* masterText;  // null keeps the good one
};

class AudioBrokenBankTest : public AudioTest, public testing::WithParamInterface<BrokenAssets>
{
};

TEST_P(AudioBrokenBankTest, LeavesASilentServiceThatStillAnswers)
{
    const BrokenAssets& broken = GetParam();
    if (broken.removeStrings)
    {
        std::filesystem::remove(assets_.StringsBank());
    }
    if (broken.removeMaster)
    {
        std::filesystem::remove(assets_.MasterBank());
    }
    if (broken.masterText != nullptr)
    {
        Kiv::Tests::WriteFile(assets_.MasterBank(), broken.masterText);
    }
    auto audio = MakeAudio();
    // Init must not throw, and it must still leave a system behind, because the last check asks
    // that system for its instance count.
    audio->Init();
    EXPECT_FALSE(audio->RegisterEvent("event:/Music", 1));
    EXPECT_TRUE(Audio::EventTable.empty());
    EXPECT_FALSE(audio->PlayOneShot(1));
    EXPECT_EQ(audio->CreateInstance(1), AudioHandle::Invalid());
    EXPECT_FALSE(audio->StartInstance(AudioHandle{1, 0}));
    EXPECT_FALSE(audio->SetBusVolume("bus:/Music", 1.0f));
    EXPECT_FALSE(audio->SetGlobalParameter("Lowpass", 1.0f));
    Actor camera;
    audio->SetListener(&camera);
    audio->UpdateListener();
    audio->Update();
    EXPECT_EQ(audio->GetSystem()->InstanceCount(), 0);
}

// Two rows take files away and two replace the master bank, once with text that is not JSON and
// once with version 9 where the good bank has 1. The escape \x01 ends before the g of garbage,
// since g is not a hexadecimal digit.
INSTANTIATE_TEST_SUITE_P(Cases, AudioBrokenBankTest,
                         testing::Values(BrokenAssets{"NoMasterBank", false, true, nullptr},
                                         BrokenAssets{"NoBanks", true, true, nullptr},
                                         BrokenAssets{"MasterNotJson", false, false, "RIFF\x01garbage"},
                                         BrokenAssets{"MasterWrongVersion", false, false,
                                                      R"({"format": "kiv-audio-bank", "version": 9})"}),
                         [](const testing::TestParamInfo<BrokenAssets>& info)
                         { return std::string(info.param.name); });

// The strings bank holds no event: without it, or with one that cannot be read, every event of the master
// bank still binds and plays.
TEST_F(AudioTest, AStringsBankThatCannotBeReadTakesOutNoEvent)
{
    // The cast gives both elements the same type, which the braced list needs. The first round
    // removes the strings bank; the second writes one whose JSON breaks off before the closing
    // brace.
    for (const char* text : {static_cast<const char*>(nullptr), "{\"format\": \"kiv-audio-bank\""})
    {
        if (text == nullptr)
        {
            std::filesystem::remove(assets_.StringsBank());
        }
        else
        {
            Kiv::Tests::WriteFile(assets_.StringsBank(), text);
        }
        // The ids of the previous round would otherwise still be taken, and registering them again
        // would be refused.
        Audio::EventTable.clear();
        auto audio = MakeAudio();
        audio->Init();
        EXPECT_TRUE(audio->RegisterEvent("event:/Music", 1)) << (text == nullptr ? "missing" : "cut short");
        EXPECT_TRUE(audio->RegisterEvent("event:/Player/Jump", 13));
        EXPECT_TRUE(audio->PlayOneShot(13));
    }
}

// A bank whose path the file system cannot follow (the asset root's resolution hands such a path back
// unchanged, and from the asset root as the working folder it runs into the same loop), or at which lies no
// file but a named pipe (whose open waits for a writer that may never come): a missing bank. Start-up goes on
// without its events, the path is named once with what is wrong, and nothing is opened; the loop raised the
// file system's error out of start-up.
TEST_F(AudioTest, ABankThatIsNoFileIsAMissingBankNamedOnce)
{
    // This resolver joins the path to the root without looking at the disk. The usual one calls
    // exists, which throws on a loop of links, so the path would never reach the service. The
    // actor hooks may be null because no actor is used here.
    Kiv::AudioHooks::Install(
        {[](const std::string& path) { return Kiv::Tests::TestAssetRoot() / path; }, nullptr, nullptr});
    const std::filesystem::path bank = assets_.MasterBank();
    struct Case
    {
        const char* what;
        bool pipe;  // else a link to itself
        std::string reason;
    };
    const Case cases[] = {
        {"link loop", false,
         "its path runs into a loop of symbolic links (Too many levels of symbolic links)"},
        {"named pipe", true, "it is a named pipe, not a regular file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(bank);
        if (!c.pipe)
        {
            // The target is the bare file name, which is resolved in the folder of the link, so
            // the link points to itself.
            std::filesystem::create_symlink(bank.filename(), bank);
        }
        {
            // The capture has to begin before Init, which writes the line. The block ends both the
            // capture and the watch before the bank is put back for the next case.
            const KivTest::LogCapture log;
            std::unique_ptr<KivTest::PipeWatch> watch;
            if (c.pipe)
            {
                watch = std::make_unique<KivTest::PipeWatch>(std::vector<std::filesystem::path>{bank});
            }
            Audio::EventTable.clear();
            auto audio = MakeAudio();
            EXPECT_NO_THROW(audio->Init());
            EXPECT_FALSE(audio->RegisterEvent("event:/Music", 1));
            if (watch != nullptr)
            {
                // The watch is stopped before its count is read. Zero means that the service
                // recognised the pipe without opening it.
                watch->Stop();
                EXPECT_EQ(watch->Opened(0), 0u);
            }
            const std::string line =
                "Asset \"" + bank.string() + "\" refused: " + c.reason + "; it is left out\n";
            const std::string text = log.Text();
            const std::size_t first = text.find(line);
            EXPECT_NE(first, std::string::npos) << text;
            const std::string named = "\"" + bank.string() + "\"";
            // Looks for the quoted path again behind the expected line, so a second message about
            // the same bank fails. If the line was not found at all, this check passes, and only
            // the one above reports the failure.
            EXPECT_EQ(first == std::string::npos ? first : text.find(named, first + line.size()),
                      std::string::npos)
                << "once:\n"
                << text;
        }
        std::filesystem::remove(bank);
        // Puts the good bank back, so that each case starts from a complete asset root.
        Kiv::Tests::WriteFile(bank, Kiv::Tests::TestMasterBank());
    }
}

// Without Init there is no system, yet each operation can be called and returns its failure value.
// The last result stays 0, so these refusals are not recorded as errors. The test does not use the
// fixture and therefore clears the table itself.
TEST(AudioWithoutInitTest, EveryOperationFailsQuietly)
{
    Audio::EventTable.clear();
    Audio audio;
    EXPECT_EQ(audio.GetSystem(), nullptr);
    EXPECT_FALSE(audio.RegisterEvent("event:/Music", 1));
    EXPECT_FALSE(audio.PlayOneShot(1));
    EXPECT_EQ(audio.CreateInstance(1), AudioHandle::Invalid());
    EXPECT_FALSE(audio.StopInstance(AudioHandle{1, 0}, 0));
    EXPECT_FALSE(audio.SetGlobalParameter("Lowpass", 1.0f));
    EXPECT_FALSE(audio.SetBusVolume("bus:/Music", 1.0f));
    audio.UpdateListener();
    audio.Update();
    EXPECT_EQ(audio.GetLastResult(), 0);
}
}  // namespace
