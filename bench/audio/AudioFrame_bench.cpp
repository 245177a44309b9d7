// One game frame of sound at 500 one-shots a second and 60 frames a second: 8 or 9 placed one-shots, the
// listener moved along a circle, and the per-frame update, over one minute of game time on a simulated
// clock. Measured through Kiv::Audio on OpenAL Soft's output, through Kiv::Audio on an output that does
// nothing (the layer's own cost), and with raw OpenAL calls playing the same sounds by hand: the same
// 128-source pool, the same clock deciding when a sound has ended, a sound that found no free source
// starting where it has got to once one frees up, and OpenAL's own clamped inverse-distance attenuation
// (the curve the layer computes). Both report how many sounds are live and audible at the end, which must
// agree. Run with ALSOFT_DRIVERS=null on a machine without a sound card.
#include <AL/al.h>
#include <AL/alc.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/core/audio/Audio.h"
#include "engine/core/audio/AudioHooks.h"
#include "engine/world/Actor.h"
#include "engine/world/WorldAudioHooks.h"
#include "platform/audio/OutputBackend.h"
#include "platform/audio/SampleData.h"
#include "platform/os/ExecutablePath.h"

namespace
{
namespace Pa = Kiv::Platform::Audio;

constexpr double kFrame = 1.0 / 60.0;
// Both the layer and the raw version run exactly this many iterations, so each plays the same 60
// seconds of game time (3600 / 60) and their closing counters can be compared.
constexpr int kFrames = 3600;
constexpr double kOneShotsPerSecond = 500.0;
constexpr int kVoices = 128;  // what the audio service opens

// The one-shots, as the bank describes them: sound file, and whether placed in the world (then heard from
// 2 m to 40 m).
struct OneShot
{
    std::uint32_t id;
    const char* path;
    const char* sound;
    bool positional;
};
// The order matters to the raw version, which loads its buffers in this order and uses the same
// index for both. The n-th one-shot plays entry n % 8.
constexpr OneShot kOneShots[] = {
    {3, "event:/Player/Footstep", "Player_Footstep", true},
    {26, "event:/Enemy/Coward/Footstep", "Enemy_Coward_Footstep", true},
    {28, "event:/Enemy/Attack", "Enemy_Attack", true},
    {29, "event:/Enemy/Defeat", "Enemy_Defeat", true},
    {30, "event:/Enemy/Footstep", "Enemy_Footstep", true},
    {16, "event:/WorldSoundEffect/PodBreak", "World_PodBreak", true},
    {13, "event:/Player/Jump", "Player_Jump", false},
    {32, "event:/WorldSoundEffect/ScrapCollect", "World_ScrapCollect", false},
};
// Only the raw version reads these distances and the music volume; the layer's runs never pass
// them on.
constexpr float kMinDistance = 200.0f;   // centimetres
constexpr float kMaxDistance = 4000.0f;  // centimetres
constexpr float kMusicVolume = 0.6f;

// KIV_BIN_DIR wins when set; otherwise the staged assets are looked for relative to the
// executable, two folders up and then in bin.
std::filesystem::path AssetRoot()
{
    if (const char* bin = std::getenv("KIV_BIN_DIR"))
    {
        return std::filesystem::path(bin) / "Assets";
    }
    return Kiv::Platform::ExecutablePath().parent_path() / ".." / ".." / "bin" / "Assets";
}

std::filesystem::path ResolveInBuild(const std::string& path)
{
    return AssetRoot() / path;
}

// Where the n-th one-shot is placed, and where the listener stands at a frame.
CommonUtilities::Matrix4x4<float> OneShotPlace(std::uint64_t n)
{
    // 64 steps of 0.1 radians make about one full circle (6.3) with a radius of 15 m. As 64 is a
    // multiple of the 8 sounds, a given place always gets the same sound. For n = 10 the angle is
    // 1.0 and the place about (810, 0, 1262).
    const float angle = float(n % 64) * 0.1f;
    return CommonUtilities::Matrix4x4<float>::CreateTranslation(
        {1500.0f * std::cos(angle), 0.0f, 1500.0f * std::sin(angle)});
}

CommonUtilities::Matrix4x4<float> ListenerPlace(int frame)
{
    // One turn takes about 628 frames. At 8 m from the centre, the listener is between 7 m and 23
    // m from the one-shots, so placed sounds stay inside the 2 m to 40 m range and are always
    // attenuated.
    const float angle = float(frame) * 0.01f;
    auto transform = CommonUtilities::Matrix4x4<float>::CreateRotationAroundY(angle);
    transform.SetPosition({800.0f * std::cos(angle), 0.0f, 800.0f * std::sin(angle)});
    return transform;
}

// An output that accepts everything and plays nothing.
class SilentOutput final : public Pa::OutputBackend
{
public:
    Pa::Result Open(int maxVoices) override
    {
        // Filled from the highest number down, so that taking from the back hands out 1 first.
        // Voice 0 is never handed out.
        for (int i = maxVoices; i > 0; --i)
        {
            free_.push_back(std::uint32_t(i));
        }
        return Pa::Result::Ok;
    }
    void Close() override {}
    Pa::Result CreateBuffer(const Pa::SampleData&, std::uint32_t& buffer) override
    {
        buffer = ++buffers_;
        return Pa::Result::Ok;
    }
    void DestroyBuffer(std::uint32_t) override {}
    bool AcquireVoice(std::uint32_t& voice) override
    {
        // With no voice left, the caller's variable is untouched and false is the only signal.
        // This is what limits the silent run to the same number of voices as a real output would.
        if (free_.empty())
        {
            return false;
        }
        voice = free_.back();
        free_.pop_back();
        return true;
    }
    // The voice goes on top of the stack and is the next one handed out, so each acquired voice
    // must be released just once.
    void ReleaseVoice(std::uint32_t voice) override { free_.push_back(voice); }
    void PlayVoice(std::uint32_t, std::uint32_t, bool, float) override {}
    void SetVoiceLooping(std::uint32_t, bool) override {}
    void SetVoiceGain(std::uint32_t, float) override {}
    void SetVoiceLowpass(std::uint32_t, float) override {}
    void SetVoicePlacement(std::uint32_t, bool, const Pa::Vector&, const Pa::Vector&) override {}
    void SetListener(const Pa::Attributes3D&) override {}
    void SetDoppler(float, float) override {}

private:
    std::uint32_t buffers_ = 0;
    std::vector<std::uint32_t> free_;
};

// Runs the layer's version of the scene on either output. The set-up order matters: hooks first,
// then the settings with clock and output, then Init, and only then the events and the listener.
void RunAudioFrames(benchmark::State& state, bool silent)
{
    Kiv::InstallWorldAudioHooks();
    Kiv::AudioHooks::Install({&ResolveInBuild, nullptr, nullptr});
    Kiv::Audio::EventTable.clear();
    // Declared before the audio object, because the clock below refers to it and must stay valid
    // until that object is destroyed.
    double now = 0.0;
    Pa::SystemSettings settings;
    // Game time moves only when the loop adds a frame, so when a sound ends does not depend on how
    // fast the machine runs the benchmark.
    settings.clock = [&now] { return now; };
    if (silent)
    {
        settings.makeOutput = [] { return std::make_unique<SilentOutput>(); };
    }
    Kiv::Audio audio(settings);
    audio.Init();
    if (audio.GetLastResult() != 0)
    {
        state.SkipWithError("the staged banks did not load (build the assets first)");
        return;
    }
    for (const OneShot& oneShot : kOneShots)
    {
        audio.RegisterEvent(oneShot.path, oneShot.id);
    }
    // The music is started once and takes part in the whole run, as the looping track does in the
    // raw version.
    audio.RegisterEvent("event:/Music", 1);
    audio.StartInstance(audio.CreateInstance(1));
    Actor listener;
    audio.SetListener(&listener);

    double owed = 0.0;
    std::uint64_t played = 0;
    int frame = 0;
    for (auto _ : state)
    {
        now += kFrame;
        owed += kOneShotsPerSecond * kFrame;
        // Each frame owes 8.33 sounds. The fraction is carried over, which gives 8, 8, then 9
        // sounds in about every three frames, and some 30,000 over the run.
        while (owed >= 1.0)
        {
            owed -= 1.0;
            const CommonUtilities::Matrix4x4<float> place = OneShotPlace(played);
            audio.PlayOneShot(kOneShots[played % std::size(kOneShots)].id, &place);
            ++played;
        }
        listener.transform = ListenerPlace(frame++);
        // The actor must have moved before this call, and the sounds of the frame are already
        // started, the same order as in the raw version.
        audio.UpdateListener();
        audio.Update();
    }
    // Read after the last update and outside the timed loop, so counting costs the measurement
    // nothing.
    state.counters["one-shots"] = double(played);
    state.counters["live"] = double(audio.GetSystem()->InstanceCount());
    state.counters["audible"] = double(audio.GetSystem()->AudibleInstanceCount());
    // The actor is declared after the audio object and so destroyed before it; the pointer is
    // taken back while it is still valid.
    audio.SetListener(nullptr);
    Kiv::Audio::EventTable.clear();
}

void BM_AudioFrame_OpenAL(benchmark::State& state)
{
    RunAudioFrames(state, false);
}
BENCHMARK(BM_AudioFrame_OpenAL)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

void BM_AudioFrame_SilentOutput(benchmark::State& state)
{
    RunAudioFrames(state, true);
}
BENCHMARK(BM_AudioFrame_SilentOutput)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

// A sound playing by hand: its source (0 while none was free) and when it ends on the game clock.
struct RawSound
{
    // Index into the buffers and their lengths, not the event id.
    int sound;
    // Kept so that a sound that had to wait for a source can work out how far it has got.
    double start;
    double end;
    ALuint source;
    bool positional;
    bool loop;
    float gain;
    // In OpenAL's axes: the engine's z is already negated here.
    ALfloat position[3];
};

void BM_AudioFrame_RawOpenAL(benchmark::State& state)
{
    ALCdevice* device = alcOpenDevice(nullptr);
    // Pairs of name and value, closed by a single 0. The mono count matches the pool; OpenAL takes
    // these as hints.
    const ALCint attributes[] = {ALC_MONO_SOURCES, kVoices, ALC_STEREO_SOURCES, 8, 0};
    ALCcontext* context = device ? alcCreateContext(device, attributes) : nullptr;
    if (context == nullptr || alcMakeContextCurrent(context) == ALC_FALSE)
    {
        state.SkipWithError("no OpenAL device");
        return;
    }
    std::vector<ALuint> buffers;
    std::vector<double> seconds;
    // Adds one entry to the buffers and one to the lengths, so the two share an index. A file that
    // fails to decode adds neither, which would shift later indices; the run therefore stops if
    // one load failed.
    auto load = [&](const std::string& name)
    {
        Pa::SampleData data;
        if (Pa::SampleData::Decode(AssetRoot() / "Audio/Sounds" / (name + ".wav"), data) != Pa::Result::Ok)
        {
            return false;
        }
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        // The size is in bytes, two for each 16-bit sample. The channel count matters beyond the
        // format: OpenAL places only mono buffers in space.
        alBufferData(buffer, data.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, data.samples.data(),
                     ALsizei(data.samples.size() * sizeof(std::int16_t)), data.sampleRate);
        buffers.push_back(buffer);
        seconds.push_back(data.Seconds());
        return true;
    };
    bool loaded = true;
    for (const OneShot& oneShot : kOneShots)
    {
        // The load stands first in the expression, so the remaining files are still tried after a
        // failure.
        loaded = load(oneShot.sound) && loaded;
    }
    loaded = load("Music_Track0") && loaded;
    if (!loaded)
    {
        state.SkipWithError("the staged sounds are missing (build the assets first)");
        return;
    }
    // The music was loaded last, after the 8 one-shots, so its index is 8.
    const int music = int(buffers.size()) - 1;
    std::vector<ALuint> sources(kVoices);
    alGenSources(ALsizei(sources.size()), sources.data());
    // Reversed so that taking from the back hands out the sources in the order they were
    // generated.
    std::vector<ALuint> freeSources(sources.rbegin(), sources.rend());
    // With the default rolloff of 1 the gain is 200 / distance, the distance being clamped to 200
    // to 4000: 0.2 at 10 m and no lower than 0.05.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alDopplerFactor(1.0f);
    // The speed of sound in centimetres a second, the unit of the positions.
    alSpeedOfSound(343.3f * 100.0f);

    // Sets every property in which sounds differ, because a reused source still holds those of its
    // last sound. The sound must already have a source.
    auto start = [&](RawSound& sound, float offset)
    {
        const ALuint source = sound.source;
        // A sound without a place is relative to the listener at (0, 0, 0): it follows the
        // listener and, inside the reference distance, is not attenuated.
        alSourcei(source, AL_SOURCE_RELATIVE, sound.positional ? AL_FALSE : AL_TRUE);
        alSourcefv(source, AL_POSITION, sound.position);
        alSourcef(source, AL_REFERENCE_DISTANCE, kMinDistance);
        alSourcef(source, AL_MAX_DISTANCE, kMaxDistance);
        alSourcef(source, AL_GAIN, sound.gain);
        alSourcei(source, AL_LOOPING, sound.loop ? AL_TRUE : AL_FALSE);
        alSourcei(source, AL_BUFFER, ALint(buffers[std::size_t(sound.sound)]));
        // Set once the buffer is attached, since the offset refers to it; it takes effect when the
        // source is played.
        alSourcef(source, AL_SEC_OFFSET, offset);
        alSourcePlay(source);
    };
    // On failure the source stays 0, and the sound is still added to the list, where it counts as
    // live but not audible.
    auto take = [&](RawSound& sound)
    {
        if (freeSources.empty())
        {
            return false;
        }
        sound.source = freeSources.back();
        freeSources.pop_back();
        return true;
    };

    std::vector<RawSound> playing;
    // Keeps the list from reallocating inside the timed loop until more than 1024 sounds are live.
    playing.reserve(1024);
    double now = 0.0;
    // The end time of 0 is never looked at, because the loop flag is tested first.
    RawSound track{music, now, 0.0, 0, false, true, kMusicVolume, {0.0f, 0.0f, 0.0f}};
    if (take(track))
    {
        start(track, 0.0f);
    }
    playing.push_back(track);

    double owed = 0.0;
    std::uint64_t played = 0;
    int frame = 0;
    for (auto _ : state)
    {
        now += kFrame;
        owed += kOneShotsPerSecond * kFrame;
        while (owed >= 1.0)
        {
            owed -= 1.0;
            const int kind = int(played % std::size(kOneShots));
            const CommonUtilities::Vector3<float> p = OneShotPlace(played).GetPosition();
            RawSound sound{kind,
                           now,
                           now + seconds[std::size_t(kind)],
                           0,
                           kOneShots[kind].positional,
                           false,
                           1.0f,
                           {0.0f, 0.0f, 0.0f}};
            if (sound.positional)
            {
                // The engine's z axis points the opposite way to OpenAL's, so z is negated here as
                // it is for the listener. The end time is read from the old value before the
                // assignment replaces it.
                sound = {kind, now, sound.end, 0, true, false, 1.0f, {p.x, p.y, -p.z}};
            }
            // New sounds try for a source before this frame's ended ones have given theirs back;
            // those left without one get another chance in the sweep below.
            if (take(sound))
            {
                start(sound, 0.0f);
            }
            playing.push_back(sound);
            ++played;
        }

        const CommonUtilities::Matrix4x4<float> listener = ListenerPlace(frame++);
        const CommonUtilities::Vector3<float> position = listener.GetPosition();
        const CommonUtilities::Vector3<float> forward = listener.GetForward().GetNormalized();
        const CommonUtilities::Vector3<float> up = listener.GetUp().GetNormalized();
        // OpenAL Soft holds back the changes made from here until the context is processed again,
        // so the listener and the sources change together.
        alcSuspendContext(context);
        alListener3f(AL_POSITION, position.x, position.y, -position.z);
        alListener3f(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        // The forward vector comes first and then the up vector, as OpenAL expects them.
        const ALfloat orientation[6] = {forward.x, forward.y, -forward.z, up.x, up.y, -up.z};
        alListenerfv(AL_ORIENTATION, orientation);
        // The index advances only at the end of the body, since removing a sound puts another one
        // in its slot.
        for (std::size_t i = 0; i < playing.size();)
        {
            RawSound& sound = playing[i];
            if (!sound.loop && now >= sound.end)
            {
                if (sound.source != 0)
                {
                    // Stopped first, because OpenAL refuses to change the buffer of a playing
                    // source.
                    alSourceStop(sound.source);
                    alSourcei(sound.source, AL_BUFFER, 0);
                    freeSources.push_back(sound.source);
                }
                // The last sound fills the gap, which avoids shifting the list but does not keep
                // its order. The same index is then looked at again.
                sound = playing.back();
                playing.pop_back();
                continue;
            }
            if (sound.source == 0 && take(sound))
            {
                // A source came free: the sound becomes audible where it has got to.
                const double length = std::max(seconds[std::size_t(sound.sound)], 1e-6);
                // A sound begun at 1.0 s that gets its source at 1.5 s starts 0.5 s in. The
                // remainder matters only for a looping sound, as others have left the list by
                // their end; the tiny minimum length prevents a division by zero.
                start(sound, float(std::fmod(now - sound.start, length)));
            }
            ++i;
        }
        alcProcessContext(context);
    }
    std::size_t audible = 0;
    for (const RawSound& sound : playing)
    {
        // Audible means holding a source, whatever the gain.
        audible += sound.source != 0 ? 1 : 0;
    }
    state.counters["one-shots"] = double(played);
    state.counters["live"] = double(playing.size());
    state.counters["audible"] = double(audible);
    // Sources go before buffers, as OpenAL will not delete a buffer still attached to a source.
    // The context must likewise stop being current before it is destroyed, and the device is
    // closed last.
    alDeleteSources(ALsizei(sources.size()), sources.data());
    alDeleteBuffers(ALsizei(buffers.size()), buffers.data());
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}
BENCHMARK(BM_AudioFrame_RawOpenAL)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);
}  // namespace
