/*
 * Runs StudioSystem through its public calls and checks the states, gains and output calls that
 * result. The fixture writes sounds and a bank to a temporary folder, creates and initialises a
 * system, loads the bank, and then moves time by setting a clock and calling Update, which is what
 * ends sounds, moves fades and seeks parameters. An OpenAL output lets a test look at the real
 * sources, while a recording output gives it the list of calls. The suites on banks and files that
 * cannot be loaded build their own systems, and the last test uses the steady clock.
 */
#include "platform/audio/StudioSystem.h"

#include <AL/al.h>
#include <AL/efx.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>

#include "AudioTestFiles.h"
#include "platform/audio/OpenALBackend.h"
#include "platform/audio/RecordingBackend.h"
#include "tests/support/BytesRead.h"
#include "tests/support/PipeWatch.h"

using namespace Kiv::Platform::Audio;
using Kiv::Tests::TempFolder;

namespace
{
// A system on OpenAL Soft's output (null under the tests' environment) or on the recording output, with a
// clock the test moves by hand, and the standard bank loaded.
class StudioSystemTest : public testing::Test
{
protected:
    // `damage`, when given, changes the written files before the bank is loaded; `report`, when given,
    // receives the load's report.
    void Open(bool recording, int voiceLimit = 1 << 20, const std::function<void()>& damage = {},
              BankLoadReport* report = nullptr)
    {
        Kiv::Tests::WriteStandardSounds(folder_.Path());
        Kiv::Tests::WriteText(folder_ / "Master.bank", Kiv::Tests::StandardBankText());
        if (damage)
        {
            damage();
        }
        SystemSettings settings;
        // Reads now_ afresh at every call, so a test changes the system's time by assigning now_;
        // the system must not outlive the fixture.
        settings.clock = [this] { return now_; };
        // The system takes ownership of the output; the fixture keeps a plain pointer of the
        // concrete type, through which the tests reach SourceOf, FilterOf and Records.
        settings.makeOutput = [this, recording, voiceLimit]() -> std::unique_ptr<OutputBackend>
        {
            if (recording)
            {
                auto output = std::make_unique<RecordingBackend>(voiceLimit);
                recording_ = output.get();
                return output;
            }
            auto output = std::make_unique<OpenALBackend>();
            openal_ = output.get();
            return output;
        };
        // The order is fixed: an uninitialised system refuses to load a bank.
        ASSERT_EQ(StudioSystem::Create(kLayerVersion, system_, settings), Result::Ok);
        ASSERT_EQ(system_->Initialize(32), Result::Ok);
        ASSERT_EQ(system_->LoadBankFile((folder_ / "Master.bank").string(), bank_, report), Result::Ok);
        // The 100 is world units in a metre. Positions are in units and the bank's distances in
        // metres, so a minDistance of 1 becomes 100 units and a maxDistance of 20 becomes 2000.
        ASSERT_EQ(system_->Set3DSettings(1.0f, 100.0f, 1.0f), Result::Ok);
    }

    // Looks the event up by path and makes an instance that is not yet started. The helpers that
    // return a value use EXPECT, since ASSERT needs a function returning void.
    EventInstanceHandle Create(const char* path)
    {
        EventDescriptionHandle event;
        EXPECT_EQ(system_->GetEvent(path, event), Result::Ok) << path;
        EventInstanceHandle instance;
        EXPECT_EQ(system_->CreateInstance(event, instance), Result::Ok) << path;
        return instance;
    }

    // Takes a time on the test's clock, not a step, so the times in one test must rise. The Update
    // is what makes the system act on the new time.
    void AdvanceTo(double seconds)
    {
        now_ = seconds;
        ASSERT_EQ(system_->Update(), Result::Ok);
    }

    PlaybackState State(EventInstanceHandle instance)
    {
        PlaybackState state = PlaybackState::Stopped;
        EXPECT_EQ(system_->GetPlaybackState(instance, state), Result::Ok);
        return state;
    }

    float Gain(EventInstanceHandle instance)
    {
        float gain = -1.0f;
        EXPECT_EQ(system_->GetInstanceGain(instance, gain), Result::Ok);
        return gain;
    }

    // Members are destroyed from the last to the first: system_ goes before now_, which its clock
    // reads, and before the folder is removed. Keep these two declared above system_.
    TempFolder folder_;
    double now_ = 0.0;
    std::unique_ptr<StudioSystem> system_;
    BankHandle bank_;
    // Neither this nor openal_ is owned. Open sets the one that belongs to the chosen output and
    // leaves the other null, and a set pointer is usable only while system_ lives.
    RecordingBackend* recording_ = nullptr;
    OpenALBackend* openal_ = nullptr;
};

TEST_F(StudioSystemTest, CreateRefusesAnotherLayerVersion)
{
    std::unique_ptr<StudioSystem> system;
    EXPECT_EQ(StudioSystem::Create(kLayerVersion + 1, system), Result::VersionMismatch);
    EXPECT_EQ(system, nullptr);
}

TEST_F(StudioSystemTest, BankListsItsBusesAndEventsByPath)
{
    Open(true);
    int count = 0;
    ASSERT_EQ(system_->GetBusCount(bank_, count), Result::Ok);
    EXPECT_EQ(count, 3);
    // Room for two of the three buses: the call still returns Ok and reports in written how many
    // it stored.
    BusHandle buses[2];
    int written = 0;
    ASSERT_EQ(system_->GetBusList(bank_, buses, 2, written), Result::Ok);
    ASSERT_EQ(written, 2);  // capped by the capacity
    std::string path;
    ASSERT_EQ(system_->GetBusPath(buses[1], path), Result::Ok);
    EXPECT_EQ(path, "bus:/Music");

    ASSERT_EQ(system_->GetEventCount(bank_, count), Result::Ok);
    EXPECT_EQ(count, 5);
    EventDescriptionHandle events[8];
    ASSERT_EQ(system_->GetEventList(bank_, events, 8, written), Result::Ok);
    ASSERT_EQ(written, 5);
    // The list keeps the order of the bank file: Short, Loop, Positional, Music, Glide, so index 3
    // is the music.
    ASSERT_EQ(system_->GetEventPath(events[3], path), Result::Ok);
    EXPECT_EQ(path, "event:/Music");
    EXPECT_EQ(system_->LoadBankFile((folder_ / "Master.bank").string(), bank_), Result::BankAlreadyLoaded);
}

TEST_F(StudioSystemTest, OneShotFreesItselfWhenItEnds)
{
    Open(false);
    const EventInstanceHandle instance = Create("event:/Short");
    ASSERT_EQ(system_->StartInstance(instance), Result::Ok);
    // Release does not stop the sound. It gives up the instance, which lives on until its sound
    // ends and is then freed without another call, so both counts are still 1 right after it.
    ASSERT_EQ(system_->ReleaseInstance(instance), Result::Ok);
    EXPECT_EQ(system_->InstanceCount(), 1);
    EXPECT_EQ(system_->AudibleInstanceCount(), 1);

    // The real source plays on OpenAL's output.
    ALint sourceState = 0;
    // Voices are numbered from 1 in the order they are handed out, so the only started instance
    // has voice 1.
    alGetSourcei(openal_->SourceOf(1), AL_SOURCE_STATE, &sourceState);
    EXPECT_EQ(sourceState, AL_PLAYING);

    AdvanceTo(0.03);  // the sound lasts 50 ms
    EXPECT_EQ(State(instance), PlaybackState::Playing);
    AdvanceTo(0.06);
    EXPECT_EQ(system_->InstanceCount(), 0);
    PlaybackState state;
    EXPECT_EQ(system_->GetPlaybackState(instance, state), Result::InvalidHandle);
    EXPECT_EQ(system_->StartInstance(instance), Result::InvalidHandle);
    // An OpenAL call on a deleted source would leave sourceState at AL_PLAYING, so this check also
    // needs the source to exist still after the voice was given back.
    alGetSourcei(openal_->SourceOf(1), AL_SOURCE_STATE, &sourceState);
    EXPECT_NE(sourceState, AL_PLAYING);
}

// The same sound as above but without ReleaseInstance: the handle stays valid after the end, and
// the instance holds no voice until it is started again.
TEST_F(StudioSystemTest, KeptInstanceStopsWithoutBeingFreed)
{
    Open(false);
    const EventInstanceHandle instance = Create("event:/Short");
    ASSERT_EQ(system_->StartInstance(instance), Result::Ok);
    AdvanceTo(1.0);
    EXPECT_EQ(State(instance), PlaybackState::Stopped);
    EXPECT_EQ(system_->InstanceCount(), 1);
    EXPECT_EQ(system_->AudibleInstanceCount(), 0);            // its voice went back to the pool
    ASSERT_EQ(system_->StartInstance(instance), Result::Ok);  // and it plays again
    EXPECT_EQ(State(instance), PlaybackState::Playing);
}

TEST_F(StudioSystemTest, LoopingInstanceKeepsPlayingUntilStopped)
{
    Open(false);
    const EventInstanceHandle instance = Create("event:/Loop");
    ASSERT_EQ(system_->StartInstance(instance), Result::Ok);
    for (int frame = 1; frame <= 600; ++frame)  // ten seconds at 60 Hz, fifty passes of the sound
    {
        AdvanceTo(frame / 60.0);
    }
    EXPECT_EQ(State(instance), PlaybackState::Playing);
    // An immediate stop takes hold inside the call: the state and the count below change without
    // another Update.
    ASSERT_EQ(system_->StopInstance(instance, StopMode::Immediate), Result::Ok);
    EXPECT_EQ(State(instance), PlaybackState::Stopped);
    EXPECT_EQ(system_->AudibleInstanceCount(), 0);
}

TEST_F(StudioSystemTest, StopWithFadeEndsLaterThanStopAtOnce)
{
    Open(false);
    const EventInstanceHandle fading = Create("event:/Loop");
    const EventInstanceHandle cut = Create("event:/Loop");
    ASSERT_EQ(system_->StartInstance(fading), Result::Ok);
    ASSERT_EQ(system_->StartInstance(cut), Result::Ok);
    AdvanceTo(1.0);
    const float fullGain = Gain(fading);
    ASSERT_GT(fullGain, 0.0f);

    // The fade starts at clock time 1.0 and the event's fadeOut is 0.5, so the share left at time
    // t is 1 - (t - 1.0) / 0.5: one half at 1.25, nothing at 1.5.
    ASSERT_EQ(system_->StopInstance(fading, StopMode::AllowFadeOut), Result::Ok);
    ASSERT_EQ(system_->StopInstance(cut, StopMode::Immediate), Result::Ok);
    EXPECT_EQ(State(cut), PlaybackState::Stopped);
    EXPECT_EQ(State(fading), PlaybackState::Stopping);

    AdvanceTo(1.25);  // half of the 0.5 s fade
    EXPECT_EQ(State(fading), PlaybackState::Stopping);
    EXPECT_NEAR(Gain(fading), fullGain * 0.5f, 1e-3f);
    ALfloat sourceGain = 0.0f;
    alGetSourcef(openal_->SourceOf(1), AL_GAIN, &sourceGain);  // the first voice handed out
    EXPECT_NEAR(sourceGain, fullGain * 0.5f, 1e-3f);

    // Exactly at the end of the fade, so the end belongs to Stopped: an Update that lands on it
    // must already free the voice.
    AdvanceTo(1.5);
    EXPECT_EQ(State(fading), PlaybackState::Stopped);
    EXPECT_EQ(system_->AudibleInstanceCount(), 0);
}

TEST_F(StudioSystemTest, PositionalSoundAtTheListenerIsLouderThanFarAway)
{
    Open(false);
    Attributes3D listener;
    listener.position = {100.0f, 0.0f, 0.0f};
    ASSERT_EQ(system_->SetListenerAttributes(0, listener), Result::Ok);

    const EventInstanceHandle near = Create("event:/Positional");
    const EventInstanceHandle far = Create("event:/Positional");
    const EventInstanceHandle flat = Create("event:/Short");  // not positional: no distance loss
    Attributes3D at;
    at.position = {100.0f, 0.0f, 0.0f};
    Attributes3D away;
    away.position = {100.0f, 0.0f, 1000.0f};  // 10 m with 100 units a metre; minimum distance 1 m
    ASSERT_EQ(system_->SetInstance3DAttributes(near, at), Result::Ok);
    ASSERT_EQ(system_->SetInstance3DAttributes(far, away), Result::Ok);
    ASSERT_EQ(system_->SetInstance3DAttributes(flat, away), Result::Ok);
    // Started in this order, so the near sound gets voice 1 and the far one voice 2, which the
    // SourceOf calls below rely on.
    for (auto instance : {near, far, flat})
    {
        ASSERT_EQ(system_->StartInstance(instance), Result::Ok);
    }
    AdvanceTo(0.01);
    EXPECT_FLOAT_EQ(Gain(near), 1.0f);
    // The far sound is 1000 units away and the minimum is 100, so its gain is 100 / (100 + 1000 -
    // 100) = 0.1. The flat one has the same position, which does not affect its gain.
    EXPECT_NEAR(Gain(far), 0.1f, 1e-5f);
    EXPECT_FLOAT_EQ(Gain(flat), 1.0f);

    ALfloat nearGain = 0.0f;
    ALfloat farGain = 0.0f;
    alGetSourcef(openal_->SourceOf(1), AL_GAIN, &nearGain);
    alGetSourcef(openal_->SourceOf(2), AL_GAIN, &farGain);
    EXPECT_GT(nearGain, farGain);

    // Doppler works in world units: 343.3 m/s at 100 units a metre.
    EXPECT_NEAR(alGetFloat(AL_SPEED_OF_SOUND), 34330.0f, 0.5f);
    EXPECT_FLOAT_EQ(alGetFloat(AL_DOPPLER_FACTOR), 1.0f);
    // OpenAL's world is right-handed: forward (+z) is stored as -z.
    ALfloat position[3] = {};
    alGetSourcefv(openal_->SourceOf(2), AL_POSITION, position);
    EXPECT_FLOAT_EQ(position[2], -1000.0f);

    // The listener walks up to the far sound.
    listener.position = away.position;
    // Only the listener moves. The gains of sounds already playing must still be worked out anew
    // on the next Update: the far sound is now at distance 0 and the near one at 1000 units, so
    // the two gains swap.
    ASSERT_EQ(system_->SetListenerAttributes(0, listener), Result::Ok);
    AdvanceTo(0.02);
    EXPECT_FLOAT_EQ(Gain(far), 1.0f);
    EXPECT_NEAR(Gain(near), 0.1f, 1e-5f);
}

// The parameter at 0 leaves gainHF at 1.0, and at 1 brings it down to the effect's 0.1. The value
// is read from the system and from the OpenAL filter, so both the calculation and its passing on
// are checked.
TEST_F(StudioSystemTest, LowpassParameterEngagesTheFilter)
{
    Open(false);
    const EventInstanceHandle instance = Create("event:/Short");
    ASSERT_EQ(system_->StartInstance(instance), Result::Ok);
    float gainHF = 0.0f;
    ASSERT_EQ(system_->GetInstanceLowpass(instance, gainHF), Result::Ok);
    EXPECT_FLOAT_EQ(gainHF, 1.0f);

    // "Lowpass" has no seekSpeed in the bank, so it arrives at once even though the last argument
    // does not ask for a jump.
    ASSERT_EQ(system_->SetGlobalParameter("Lowpass", 1.0f, false), Result::Ok);
    AdvanceTo(0.01);
    ASSERT_EQ(system_->GetInstanceLowpass(instance, gainHF), Result::Ok);
    EXPECT_FLOAT_EQ(gainHF, 0.1f);
    ASSERT_TRUE(openal_->HasFilters());
    // Filter functions belong to the EFX extension, so the pointer is fetched at run time.
    // HasFilters must be true before, or there is no filter to ask.
    auto getFilterf = reinterpret_cast<LPALGETFILTERF>(alGetProcAddress("alGetFilterf"));
    ALfloat filterGainHF = 0.0f;
    getFilterf(openal_->FilterOf(1), AL_LOWPASS_GAINHF, &filterGainHF);
    EXPECT_FLOAT_EQ(filterGainHF, 0.1f);

    ASSERT_EQ(system_->SetGlobalParameter("Lowpass", 0.0f, false), Result::Ok);
    AdvanceTo(0.02);
    ASSERT_EQ(system_->GetInstanceLowpass(instance, gainHF), Result::Ok);
    EXPECT_FLOAT_EQ(gainHF, 1.0f);
}

TEST_F(StudioSystemTest, UnknownNamesAreRefused)
{
    Open(true);
    EventDescriptionHandle event;
    EXPECT_EQ(system_->GetEvent("event:/Nothing", event), Result::EventNotFound);
    EXPECT_FALSE(event.IsValid());
    BusHandle bus;
    EXPECT_EQ(system_->GetBus("bus:/Nothing", bus), Result::BusNotFound);
    EXPECT_EQ(system_->SetGlobalParameter("Nothing", 1.0f, false), Result::ParameterNotFound);
    float value = 0.0f;
    EXPECT_EQ(system_->GetGlobalParameter("Nothing", value), Result::ParameterNotFound);

    const EventInstanceHandle instance = Create("event:/Glide");
    // "event:/Glide" declares one parameter of its own, "Loop". Only the instance's own parameters
    // are searched here, with no fallback to the bank's global ones.
    EXPECT_EQ(system_->SetInstanceParameter(instance, "Nothing", 1.0f, false), Result::ParameterNotFound);
    // A global parameter is not one of the instance's own.
    EXPECT_EQ(system_->SetInstanceParameter(instance, "Lowpass", 1.0f, false), Result::ParameterNotFound);
    EXPECT_EQ(system_->SetInstanceParameter(instance, "Loop", 0.0f, false), Result::Ok);

    EXPECT_EQ(system_->StartInstance(EventInstanceHandle{}), Result::InvalidHandle);
    EXPECT_EQ(system_->StopInstance(EventInstanceHandle{7, 1}, StopMode::Immediate), Result::InvalidHandle);
    EXPECT_EQ(system_->SetBusVolume(BusHandle{99, 1}, 1.0f), Result::InvalidHandle);
    EXPECT_EQ(system_->SetListenerAttributes(1, Attributes3D{}), Result::InvalidParameter);
    EXPECT_EQ(system_->SetListenerCount(2), Result::InvalidParameter);
    EXPECT_EQ(system_->SetListenerCount(1), Result::Ok);
}

TEST_F(StudioSystemTest, ParametersAreClampedAndSeekAtTheirSpeed)
{
    Open(true);
    float value = 0.0f;
    // Out of range is no error: the value is held to the bank's maximum of 5 and the call returns
    // Ok.
    ASSERT_EQ(system_->SetGlobalParameter("Track", 9.0f, false), Result::Ok);
    ASSERT_EQ(system_->GetGlobalParameter("Track", value), Result::Ok);
    EXPECT_FLOAT_EQ(value, 5.0f);

    // "VolOverride" moves at 2 units a second unless told to jump.
    ASSERT_EQ(system_->SetGlobalParameter("VolOverride", 0.0f, false), Result::Ok);
    // Starting from the default 1 and falling at 2 a second, the value is 1 - 2 * 0.25 = 0.5 here.
    // It arrives at 0 after 0.5 s and must stay at the target, not run past it, when the next step
    // is as long as 0.75 s.
    AdvanceTo(0.25);
    ASSERT_EQ(system_->GetGlobalParameter("VolOverride", value), Result::Ok);
    EXPECT_NEAR(value, 0.5f, 1e-5f);
    AdvanceTo(1.0);
    ASSERT_EQ(system_->GetGlobalParameter("VolOverride", value), Result::Ok);
    EXPECT_FLOAT_EQ(value, 0.0f);
    // With true the seek speed is passed over, and the new value can be read without an Update in
    // between.
    ASSERT_EQ(system_->SetGlobalParameter("VolOverride", 0.8f, true), Result::Ok);
    ASSERT_EQ(system_->GetGlobalParameter("VolOverride", value), Result::Ok);
    EXPECT_FLOAT_EQ(value, 0.8f);
}

TEST_F(StudioSystemTest, BusAndVolumeParameterScaleTheGain)
{
    Open(true);
    const EventInstanceHandle music = Create("event:/Music");
    ASSERT_EQ(system_->StartInstance(music), Result::Ok);
    AdvanceTo(0.01);
    EXPECT_FLOAT_EQ(Gain(music), 0.8f);

    BusHandle bus;
    ASSERT_EQ(system_->GetBus("bus:/Music", bus), Result::Ok);
    ASSERT_EQ(system_->SetBusVolume(bus, 0.5f), Result::Ok);
    ASSERT_EQ(system_->SetGlobalParameter("VolOverride", 0.5f, true), Result::Ok);
    AdvanceTo(0.02);
    // The factors multiply: event volume 0.8, bus 0.5, parameter 0.5, giving 0.2. The parameter is
    // set with a jump, since at 2 units a second it would have moved only 0.02 in this step.
    EXPECT_FLOAT_EQ(Gain(music), 0.8f * 0.5f * 0.5f);

    BusHandle master;
    ASSERT_EQ(system_->GetBus("bus:/", master), Result::Ok);
    // The music plays on "bus:/Music", yet the volume of "bus:/" reaches it, as the root scales
    // the bus beneath it.
    ASSERT_EQ(system_->SetBusVolume(master, 0.0f), Result::Ok);
    AdvanceTo(0.03);
    EXPECT_FLOAT_EQ(Gain(music), 0.0f);
    EXPECT_EQ(system_->SetBusVolume(master, -1.0f), Result::InvalidParameter);
}

TEST_F(StudioSystemTest, SelectParameterSwitchesTheSound)
{
    Open(true);
    const EventInstanceHandle music = Create("event:/Music");
    ASSERT_EQ(system_->StartInstance(music), Result::Ok);
    // Drops the PlayVoice of the start, so that what is collected below comes from the switch
    // alone.
    recording_->ClearRecords();
    ASSERT_EQ(system_->SetGlobalParameter("Track", 2.0f, false), Result::Ok);
    AdvanceTo(0.05);
    // A file used by more than one event gets one buffer, so short.wav counts once and track2.wav
    // is the fifth. Naming another new file ahead of it in the bank changes the number expected
    // here.
    std::vector<std::uint32_t> played;
    for (const auto& record : recording_->Records())
    {
        if (record.call == RecordingBackend::Call::PlayVoice)
        {
            played.push_back(record.buffer);
            EXPECT_TRUE(record.flag);  // still looping
        }
    }
    // Buffers are made in the order the bank names the files: short, loop, track0, track1, track2.
    EXPECT_EQ(played, std::vector<std::uint32_t>{5});
    AdvanceTo(0.10);
    EXPECT_EQ(State(music), PlaybackState::Playing);
}

// One of the music's tracks missing: the music stays, and only the choice of that track is silent (its voice
// let go); the other tracks play when chosen, and the report names the event as silent where it chooses
// the file, not as left out.
TEST_F(StudioSystemTest, ASelectEventLosesOnlyTheSoundItCannotPlay)
{
    BankLoadReport report;
    Open(
        true, 1 << 20, [this] { std::filesystem::remove(folder_ / "track1.wav"); }, &report);
    ASSERT_EQ(report.leftOut.size(), 1u);
    EXPECT_EQ(report.leftOut[0].file, "track1.wav");
    EXPECT_EQ(report.leftOut[0].result, Result::FileNotFound);
    // An event that can still play something goes to silenced, and only an event the bank had to
    // drop goes to events.
    EXPECT_TRUE(report.leftOut[0].events.empty());
    EXPECT_EQ(report.leftOut[0].silenced, std::vector<std::string>{"event:/Music"});

    // Gives the buffers started since the last call and empties the record, so each check sees one
    // switch only.
    const auto played = [this]
    {
        std::vector<std::uint32_t> buffers;
        for (const auto& record : recording_->Records())
        {
            if (record.call == RecordingBackend::Call::PlayVoice)
            {
                buffers.push_back(record.buffer);
            }
        }
        recording_->ClearRecords();
        return buffers;
    };
    const EventInstanceHandle music = Create("event:/Music");
    ASSERT_EQ(system_->StartInstance(music), Result::Ok);
    const std::vector<std::uint32_t> first = played();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(system_->AudibleInstanceCount(), 1);

    ASSERT_EQ(system_->SetGlobalParameter("Track", 1.0f, false), Result::Ok);
    AdvanceTo(0.05);
    EXPECT_TRUE(played().empty());
    EXPECT_EQ(State(music), PlaybackState::Playing) << "a loop stays, silent";
    EXPECT_EQ(system_->AudibleInstanceCount(), 0);
    // Well beyond the 100 ms of a track: a looping event without a voice must not count as ended.
    AdvanceTo(1.0);
    EXPECT_EQ(State(music), PlaybackState::Playing);

    ASSERT_EQ(system_->SetGlobalParameter("Track", 2.0f, false), Result::Ok);
    AdvanceTo(1.05);
    const std::vector<std::uint32_t> third = played();
    ASSERT_EQ(third.size(), 1u);
    EXPECT_NE(third[0], first[0]);
    EXPECT_EQ(system_->AudibleInstanceCount(), 1);
    ASSERT_EQ(system_->SetGlobalParameter("Track", 0.0f, false), Result::Ok);
    AdvanceTo(1.1);
    EXPECT_EQ(played(), first);
}

TEST_F(StudioSystemTest, SustainParameterLetsTheLoopPlayOut)
{
    Open(true);
    const EventInstanceHandle glide = Create("event:/Glide");
    ASSERT_EQ(system_->StartInstance(glide), Result::Ok);
    AdvanceTo(0.5);  // the third pass of the 200 ms sound is under way
    // Ending the sustain does not cut the sound. Passes begin at 0, 0.2 and 0.4, so the one under
    // way ends at 0.6: still Playing at 0.59, Stopped at 0.61.
    ASSERT_EQ(system_->SetInstanceParameter(glide, "Loop", 0.0f, false), Result::Ok);
    AdvanceTo(0.55);
    EXPECT_EQ(State(glide), PlaybackState::Playing);
    const auto records = recording_->Records();
    ASSERT_FALSE(records.empty());
    // The change reaches the output as a looping flag turned off on the running voice, not as a
    // stop or a new PlayVoice, so the pass under way is heard to its end.
    EXPECT_EQ(records.back().call, RecordingBackend::Call::SetVoiceLooping);
    EXPECT_FALSE(records.back().flag);
    AdvanceTo(0.59);
    EXPECT_EQ(State(glide), PlaybackState::Playing);
    AdvanceTo(0.61);
    EXPECT_EQ(State(glide), PlaybackState::Stopped);
}

TEST_F(StudioSystemTest, RecordsTheOutputCallsOfOneShotInOrder)
{
    Open(true);
    recording_->ClearRecords();
    const EventInstanceHandle instance = Create("event:/Positional");
    ASSERT_EQ(system_->StartInstance(instance), Result::Ok);
    ASSERT_EQ(system_->ReleaseInstance(instance), Result::Ok);
    Attributes3D at;
    at.position = {1.0f, 2.0f, 3.0f};
    ASSERT_EQ(system_->SetInstance3DAttributes(instance, at), Result::Ok);  // after release, still playing
    AdvanceTo(0.1);

    using Call = RecordingBackend::Call;
    std::vector<Call> calls;
    for (const auto& record : recording_->Records())
    {
        calls.push_back(record.call);
    }
    // Placement, gain and low-pass are set before PlayVoice, so that the voice does not begin with
    // the settings of an earlier use. The second placement is the move to (1, 2, 3), and the voice
    // goes back when the Update at 0.1 s finds the 50 ms sound over.
    const std::vector<Call> expected = {
        Call::AcquireVoice, Call::SetVoicePlacement, Call::SetVoiceGain, Call::SetVoiceLowpass,
        Call::PlayVoice,    Call::SetVoicePlacement, Call::ReleaseVoice};
    EXPECT_EQ(calls, expected);
    const auto records = recording_->Records();
    EXPECT_TRUE(records[5].flag);  // positional
    EXPECT_FLOAT_EQ(records[5].position.z, 3.0f);
    EXPECT_EQ(system_->InstanceCount(), 0);
}

TEST_F(StudioSystemTest, SoundsBeyondTheVoicesPlaySilentlyAndTakeOverAFreedVoice)
{
    Open(true, 1);
    const EventInstanceHandle first = Create("event:/Short");
    const EventInstanceHandle second = Create("event:/Loop");
    ASSERT_EQ(system_->StartInstance(first), Result::Ok);
    // With the single voice taken, the start still succeeds: the instance is Playing and its time
    // runs, but it is not counted as audible.
    ASSERT_EQ(system_->StartInstance(second), Result::Ok);
    EXPECT_EQ(State(second), PlaybackState::Playing);
    EXPECT_EQ(system_->AudibleInstanceCount(), 1);
    recording_->ClearRecords();
    AdvanceTo(0.07);  // the short sound ends; the loop gets its voice 70 ms into its sound
    EXPECT_EQ(system_->AudibleInstanceCount(), 1);
    bool resumed = false;
    for (const auto& record : recording_->Records())
    {
        if (record.call == RecordingBackend::Call::PlayVoice)
        {
            resumed = true;
            // The value is the place in the sound, in seconds, where the voice begins. The loop
            // started at 0, so at 0.07 it joins in as if it had been heard all along.
            EXPECT_NEAR(record.value, 0.07f, 1e-4f);
            EXPECT_TRUE(record.flag);
        }
    }
    EXPECT_TRUE(resumed);
}

TEST_F(StudioSystemTest, UnloadingBankEndsItsInstancesAndEvents)
{
    Open(true);
    const EventInstanceHandle instance = Create("event:/Loop");
    ASSERT_EQ(system_->StartInstance(instance), Result::Ok);
    EventDescriptionHandle event;
    ASSERT_EQ(system_->GetEvent("event:/Loop", event), Result::Ok);
    ASSERT_EQ(system_->UnloadBank(bank_), Result::Ok);
    EXPECT_EQ(system_->InstanceCount(), 0);
    EXPECT_EQ(system_->StartInstance(instance), Result::InvalidHandle);
    EventInstanceHandle again;
    // An event handle from before the unload is stale, which is InvalidHandle; looking the path up
    // again is a different failure, EventNotFound.
    EXPECT_EQ(system_->CreateInstance(event, again), Result::InvalidHandle);
    EXPECT_EQ(system_->GetEvent("event:/Loop", event), Result::EventNotFound);
    EXPECT_EQ(system_->UnloadBank(bank_), Result::InvalidHandle);
    // Loaded again, the same paths answer once more.
    ASSERT_EQ(system_->LoadBankFile((folder_ / "Master.bank").string(), bank_), Result::Ok);
    EXPECT_EQ(system_->GetEvent("event:/Loop", event), Result::Ok);
}

struct BrokenBank
{
    const char* name;
    const char* text;  // null: no bank file at all
    Result expected;
    const char* reason;  // part of the report's reason
};

// GoogleTest finds this by the argument's type and names the case by it in messages; without it
// the struct would be printed as raw bytes.
void PrintTo(const BrokenBank& c, std::ostream* os)
{
    *os << c.name;
}

class StudioSystemBrokenBankTest : public testing::TestWithParam<BrokenBank>
{
};

TEST_P(StudioSystemBrokenBankTest, LoadsNothingSaysWhyAndStaysUsable)
{
    TempFolder folder;
    Kiv::Tests::WriteStandardSounds(folder.Path());
    if (GetParam().text != nullptr)
    {
        Kiv::Tests::WriteText(folder / "Broken.bank", GetParam().text);
    }
    std::unique_ptr<StudioSystem> system;
    ASSERT_EQ(StudioSystem::Create(kLayerVersion, system), Result::Ok);
    ASSERT_EQ(system->Initialize(8), Result::Ok);
    BankHandle bank;
    BankLoadReport report;
    EXPECT_EQ(system->LoadBankFile((folder / "Broken.bank").string(), bank, &report), GetParam().expected);
    EXPECT_FALSE(bank.IsValid());
    EXPECT_NE(report.error.find(GetParam().reason), std::string::npos) << report.error;
    EventDescriptionHandle event;
    EXPECT_EQ(system->GetEvent("event:/A", event), Result::EventNotFound);
    EXPECT_EQ(system->Update(), Result::Ok);

    // The same system still loads a good bank afterwards.
    Kiv::Tests::WriteText(folder / "Good.bank", Kiv::Tests::StandardBankText());
    // The same report is passed again: a good load must clear the error left by the refused one.
    EXPECT_EQ(system->LoadBankFile((folder / "Good.bank").string(), bank, &report), Result::Ok);
    EXPECT_TRUE(report.error.empty()) << report.error;
}

// The opening members without braces, as the cases go on after them. "Truncated" leaves its
// brackets open, so the parser meets the end of the text.
#define HEAD R"("format": "kiv-audio-bank", "version": 1)"
INSTANTIATE_TEST_SUITE_P(
    Cases, StudioSystemBrokenBankTest,
    testing::Values(
        BrokenBank{"Missing", nullptr, Result::FileNotFound, "file not found"},
        BrokenBank{"Garbage", "\x01\x02 not a bank", Result::BankMalformed, "parse error"},
        BrokenBank{"Truncated", "{" HEAD R"(, "events": [{"path": "event:/A", "sound": "short.wav")",
                   Result::BankMalformed, "parse error"},
        BrokenBank{"UndeclaredBus",
                   "{" HEAD R"(, "events": [{"path": "event:/A", "sound": "short.wav", "bus": "bus:/X"}]})",
                   Result::BankMalformed, "the undeclared bus \"bus:/X\""},
        BrokenBank{
            "UndeclaredParameter",
            "{" HEAD
            R"(, "events": [{"path": "event:/A", "sound": "short.wav", "effects": [{"type": "volume", "parameter": "X"}]}]})",
            Result::BankMalformed, "the undeclared parameter \"X\""}),
    [](const testing::TestParamInfo<BrokenBank>& info) { return std::string(info.param.name); });

// A bank file is read only when it is a regular file of bounded size: anything else is refused unread with
// what it is (a named pipe is not waited on, a sparse file of 3 GiB costs nothing).
TEST(StudioSystemBankFileTest, WhatIsNoRegularFileOfBoundedSizeIsRefusedUnread)
{
    TempFolder folder;
    Kiv::Tests::WriteStandardSounds(folder.Path());
    std::filesystem::create_directory(folder / "Folder.bank");
    Kiv::Tests::WriteText(folder / "Huge.bank", "{");
    // Growing the file with resize_file gives it the size without writing data: 3 << 30 is
    // 3221225472, the number the reason must quote.
    std::filesystem::resize_file(folder / "Huge.bank", std::uintmax_t{3} << 30);
    KivTest::PipeWatch pipe({folder / "Pipe.bank"});
    std::unique_ptr<StudioSystem> system;
    ASSERT_EQ(StudioSystem::Create(kLayerVersion, system), Result::Ok);
    ASSERT_EQ(system->Initialize(8), Result::Ok);
    const std::pair<const char*, std::string> cases[] = {
        {"Folder.bank", "it is a folder, not a regular file"},
        {"Pipe.bank", "it is a named pipe, not a regular file"},
        {"Huge.bank",
         "it holds 3221225472 bytes; at most " + std::to_string(BankManifest::MaxFileBytes) + " are read"},
    };
    for (const auto& [name, reason] : cases)
    {
        SCOPED_TRACE(name);
        BankHandle bank;
        BankLoadReport report;
        // Counts what the whole process has read, so the difference may also hold small unrelated
        // reads; 1 MiB leaves room for them and is far below the 3 GiB.
        const std::uint64_t readBefore = KivTest::BytesReadByProcess();
        EXPECT_EQ(system->LoadBankFile((folder / name).string(), bank, &report), Result::FileUnreadable);
        EXPECT_LT(KivTest::BytesReadByProcess() - readBefore, std::uint64_t{1} << 20);
        EXPECT_FALSE(bank.IsValid());
        EXPECT_EQ(report.error, reason);
    }
    pipe.Stop();
    EXPECT_EQ(pipe.Opened(0), 0u) << "the named pipe was opened";
}

// A sound file that cannot be used takes out only the events that need it: the bank loads, its other events
// play, and the report names the file, why, and the events it took out.
struct UnusableSound
{
    const char* name;
    const char* events;   // the bank's "events" array
    const char* file;     // the file left out
    Result result;        // and why
    const char* reason;   // part of the decoder's words
    const char* leftOut;  // the events it took out, joined by spaces
    const char* kept;     // an event that still plays
};

void PrintTo(const UnusableSound& c, std::ostream* os)
{
    *os << c.name;
}

class StudioSystemUnusableSoundTest : public testing::TestWithParam<UnusableSound>
{
};

TEST_P(StudioSystemUnusableSoundTest, LeavesOutOnlyTheEventsThatNeedIt)
{
    const UnusableSound& c = GetParam();
    TempFolder folder;
    Kiv::Tests::WriteStandardSounds(folder.Path());
    Kiv::Tests::WriteTone(folder / "wide.wav", 0.05, 440.0, 2);
    Kiv::Tests::WriteText(folder / "garbage.wav", "RIFF not really a wave file at all");
    std::filesystem::create_directory(folder / "folder.wav");
    // Reading /dev/zero never comes to an end, so the loader must look at what the link leads to
    // before it reads.
    std::filesystem::create_symlink("/dev/zero", folder / "device.wav");
    // Opening a pipe for reading normally waits for a writer, and none comes here: a loader that
    // did so would hang the test.
    ASSERT_EQ(::mkfifo((folder / "pipe.wav").c_str(), 0600), 0);
    Kiv::Tests::WriteText(folder / "huge.wav", "RIFF");
    std::filesystem::resize_file(folder / "huge.wav", std::uintmax_t{3} << 30);
    Kiv::Tests::WriteText(folder / "Partial.bank", std::string("{" HEAD R"(, "events": )") + c.events + "}");
    std::unique_ptr<StudioSystem> system;
    RecordingBackend* recording = nullptr;
    SystemSettings settings;
    settings.makeOutput = [&recording]() -> std::unique_ptr<OutputBackend>
    {
        auto output = std::make_unique<RecordingBackend>();
        recording = output.get();
        return output;
    };
    ASSERT_EQ(StudioSystem::Create(kLayerVersion, system, settings), Result::Ok);
    ASSERT_EQ(system->Initialize(8), Result::Ok);
    BankHandle bank;
    BankLoadReport report;
    const std::uint64_t readBefore = KivTest::BytesReadByProcess();
    // The load is Ok although a sound is unusable; the loss is told in report.leftOut while
    // report.error stays empty.
    ASSERT_EQ(system->LoadBankFile((folder / "Partial.bank").string(), bank, &report), Result::Ok)
        << report.error;
    // 16 MiB is room for the small sounds a case does need and still shows a read of the large
    // file or an endless one of the device.
    EXPECT_LT(KivTest::BytesReadByProcess() - readBefore, std::uint64_t{16} << 20);  // not the 3 GiB file
    EXPECT_TRUE(bank.IsValid());
    EXPECT_TRUE(report.error.empty()) << report.error;

    // One entry per file, not per event: garbage.wav is needed by two events and still appears
    // once.
    ASSERT_EQ(report.leftOut.size(), 1u);
    const BankLoadReport::LeftOutSound& leftOut = report.leftOut.front();
    EXPECT_EQ(leftOut.file, c.file);
    EXPECT_EQ(leftOut.result, c.result);
    EXPECT_NE(leftOut.reason.find(c.reason), std::string::npos) << leftOut.reason;
    std::string events;
    for (const std::string& path : leftOut.events)
    {
        events += (events.empty() ? "" : " ") + path;
        EventDescriptionHandle event;
        EXPECT_EQ(system->GetEvent(path, event), Result::EventNotFound) << path;
    }
    EXPECT_EQ(events, c.leftOut);
    int count = -1;
    EXPECT_EQ(system->GetEventCount(bank, count), Result::Ok);
    EXPECT_EQ(count, 1);

    // The event that does not need the file plays.
    EventDescriptionHandle event;
    ASSERT_EQ(system->GetEvent(c.kept, event), Result::Ok);
    EventInstanceHandle instance;
    ASSERT_EQ(system->CreateInstance(event, instance), Result::Ok);
    ASSERT_EQ(system->StartInstance(instance), Result::Ok);
    EXPECT_EQ(system->Update(), Result::Ok);
    ASSERT_NE(recording, nullptr);
    const auto records = recording->Records();
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                            [](const RecordingBackend::Record& record)
                            { return record.call == RecordingBackend::Call::PlayVoice; }),
              1);
}

// In "SoundNotAudio" event C also lists loop.wav, which is a good sound, yet the whole event is
// left out: it has no select effect to choose between its sounds, unlike "event:/Music" further
// up. "StereoPositional" expects SoundDecode for a well-formed WAV, since its two channels are the
// reason. The limit of 268435456 bytes is 256 MiB.
INSTANTIATE_TEST_SUITE_P(
    Cases, StudioSystemUnusableSoundTest,
    testing::Values(
        UnusableSound{
            "MissingSound",
            R"([{"path": "event:/A", "sound": "absent.wav"}, {"path": "event:/B", "sound": "short.wav"}])",
            "absent.wav", Result::FileNotFound, "no such file", "event:/A", "event:/B"},
        UnusableSound{
            "SoundNotAudio",
            R"([{"path": "event:/A", "sound": "short.wav"}, {"path": "event:/B", "sound": "garbage.wav"},
                          {"path": "event:/C", "sounds": ["loop.wav", "garbage.wav"]}])",
            "garbage.wav", Result::SoundDecode, "Format not recognised", "event:/B event:/C", "event:/A"},
        UnusableSound{"StereoPositional",
                      R"([{"path": "event:/A", "sound": "wide.wav", "3d": true},
                          {"path": "event:/B", "sound": "short.wav", "3d": true}])",
                      "wide.wav", Result::SoundDecode, "must have one", "event:/A", "event:/B"},
        UnusableSound{
            "SecondEventFails",
            R"([{"path": "event:/A", "sound": "short.wav"}, {"path": "event:/B", "sound": "absent.wav"}])",
            "absent.wav", Result::FileNotFound, "no such file", "event:/B", "event:/A"},
        // What is there but is no file is named as what it is; a FIFO is not waited on.
        UnusableSound{
            "SoundIsAFolder",
            R"([{"path": "event:/A", "sound": "folder.wav"}, {"path": "event:/B", "sound": "short.wav"}])",
            "folder.wav", Result::FileUnreadable, "it is a folder", "event:/A", "event:/B"},
        UnusableSound{
            "SoundIsADevice",
            R"([{"path": "event:/A", "sound": "device.wav"}, {"path": "event:/B", "sound": "short.wav"}])",
            "device.wav", Result::FileUnreadable, "it is a character device, not a regular file", "event:/A",
            "event:/B"},
        UnusableSound{
            "SoundIsAFifo",
            R"([{"path": "event:/A", "sound": "pipe.wav"}, {"path": "event:/B", "sound": "short.wav"}])",
            "pipe.wav", Result::FileUnreadable, "it is a named pipe, not a regular file", "event:/A",
            "event:/B"},
        // A file larger than a sound may be is refused before a byte of it is read.
        UnusableSound{
            "SoundTooLarge",
            R"([{"path": "event:/A", "sound": "huge.wav"}, {"path": "event:/B", "sound": "short.wav"}])",
            "huge.wav", Result::FileUnreadable, "it holds 3221225472 bytes; at most 268435456 are read",
            "event:/A", "event:/B"}),
    [](const testing::TestParamInfo<UnusableSound>& info) { return std::string(info.param.name); });

// The missing initialisation is reported ahead of a bad argument: the path does not exist, yet the
// answer is NotInitialized and not FileNotFound.
TEST(StudioSystemUninitialisedTest, EveryCallFailsQuietly)
{
    std::unique_ptr<StudioSystem> system;
    ASSERT_EQ(StudioSystem::Create(kLayerVersion, system), Result::Ok);
    BankHandle bank;
    EXPECT_EQ(system->LoadBankFile("/nonexistent/Master.bank", bank), Result::NotInitialized);
    EventDescriptionHandle event;
    EXPECT_EQ(system->GetEvent("event:/A", event), Result::NotInitialized);
    EXPECT_EQ(system->SetGlobalParameter("Lowpass", 1.0f, false), Result::NotInitialized);
    EXPECT_EQ(system->Update(), Result::NotInitialized);
    // A refused Initialize leaves the system as it was, so the next one with a valid value
    // succeeds; a second after that is an error.
    EXPECT_EQ(system->Initialize(0), Result::InvalidParameter);
    EXPECT_EQ(system->Initialize(4), Result::Ok);
    EXPECT_EQ(system->Initialize(4), Result::AlreadyInitialized);
}
}  // namespace

namespace
{
// On the steady clock, as the game runs it: a 50 ms one-shot is freed by the first update that comes at least
// 50 ms after it started, and by none before. Each update is judged by the steady clock read around it, so
// the check holds however late the updates come on a loaded machine.
TEST(StudioSystemRealClockTest, OneShotFreesItselfAfterItsLength)
{
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::duration duration)
    { return std::chrono::duration<double>(duration).count(); };
    TempFolder folder;
    Kiv::Tests::WriteStandardSounds(folder.Path());
    Kiv::Tests::WriteText(folder / "Master.bank", Kiv::Tests::StandardBankText());
    std::unique_ptr<StudioSystem> system;
    ASSERT_EQ(StudioSystem::Create(kLayerVersion, system), Result::Ok);
    ASSERT_EQ(system->Initialize(8), Result::Ok);
    BankHandle bank;
    ASSERT_EQ(system->LoadBankFile((folder / "Master.bank").string(), bank), Result::Ok);
    EventDescriptionHandle event;
    ASSERT_EQ(system->GetEvent("event:/Short", event), Result::Ok);
    EventInstanceHandle instance;
    ASSERT_EQ(system->CreateInstance(event, instance), Result::Ok);
    // The start lies somewhere between beforeStart and afterStart. Two readings are needed because
    // the exact moment the system took is not known.
    const Clock::time_point beforeStart = Clock::now();
    ASSERT_EQ(system->StartInstance(instance), Result::Ok);
    const Clock::time_point afterStart = Clock::now();
    ASSERT_EQ(system->ReleaseInstance(instance), Result::Ok);
    for (;;)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const Clock::time_point beforeUpdate = Clock::now();
        ASSERT_EQ(system->Update(), Result::Ok);
        const Clock::time_point afterUpdate = Clock::now();
        if (system->InstanceCount() == 0)
        {
            // Uses the outer readings, the longest time that can have passed. If even that is
            // under 50 ms, the instance was freed too soon.
            EXPECT_GE(seconds(afterUpdate - beforeStart), 0.05) << "freed before its length had passed";
            break;
        }
        // Uses the inner readings, the shortest time that can have passed. It also bounds the
        // loop: once it reaches 50 ms, an Update that did not free the instance fails the test.
        ASSERT_LT(seconds(beforeUpdate - afterStart), 0.05) << "not freed by an update after its length";
    }
}
}  // namespace
