// One game frame of sound at 500 one-shots a second and 60 frames a second: 8 or 9 placed one-shots, the
// listener moved, and the per-frame update. Measured through Kiv::Audio on OpenAL Soft's output, through
// Kiv::Audio on an output that does nothing (the layer's own cost), and with raw OpenAL calls doing the
// same work by hand. Run with ALSOFT_DRIVERS=null on a machine without a sound card.
#include <AL/al.h>
#include <AL/alc.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/core/audio/Audio.h"
#include "engine/core/audio/AudioHooks.h"
#include "platform/audio/OutputBackend.h"
#include "platform/audio/SampleData.h"
#include "platform/os/ExecutablePath.h"

namespace
{
namespace Pa = Kiv::Platform::Audio;

constexpr double kFrame = 1.0 / 60.0;
constexpr double kOneShotsPerSecond = 500.0;
constexpr std::uint32_t kIds[] = {3, 26, 28, 29, 30, 16, 13, 32};  // footsteps, enemies, pods, jumps, scrap
const char* const kPaths[] = {"event:/Player/Footstep", "event:/Enemy/Coward/Footstep",
                              "event:/Enemy/Attack",    "event:/Enemy/Defeat",
                              "event:/Enemy/Footstep",  "event:/WorldSoundEffect/PodBreak",
                              "event:/Player/Jump",     "event:/WorldSoundEffect/ScrapCollect"};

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

// An output that accepts everything and plays nothing.
class SilentOutput final : public Pa::OutputBackend
{
public:
    Pa::Result Open(int maxVoices) override
    {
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
        if (free_.empty())
        {
            return false;
        }
        voice = free_.back();
        free_.pop_back();
        return true;
    }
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

void RunAudioFrames(benchmark::State& state, bool silent)
{
    Kiv::AudioHooks::Install({&ResolveInBuild, nullptr, nullptr});
    Kiv::Audio::EventTable.clear();
    double now = 0.0;
    Pa::SystemSettings settings;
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
    for (std::size_t i = 0; i < std::size(kIds); ++i)
    {
        audio.RegisterEvent(kPaths[i], kIds[i]);
    }
    audio.RegisterEvent("event:/Music", 1);
    audio.StartInstance(audio.CreateInstance(1));

    double owed = 0.0;
    std::uint64_t played = 0;
    CommonUtilities::Matrix4x4<float> transform;
    for (auto _ : state)
    {
        now += kFrame;
        owed += kOneShotsPerSecond * kFrame;
        while (owed >= 1.0)
        {
            owed -= 1.0;
            const float angle = float(played % 64) * 0.1f;
            transform.SetPosition({1500.0f * std::cos(angle), 0.0f, 1500.0f * std::sin(angle)});
            audio.PlayOneShot(kIds[played % std::size(kIds)], &transform);
            ++played;
        }
        audio.Update();
    }
    state.counters["one-shots"] = double(played);
    state.counters["live instances"] = double(audio.GetSystem()->InstanceCount());
    Kiv::Audio::EventTable.clear();
}

void BM_AudioFrame_OpenAL(benchmark::State& state)
{
    RunAudioFrames(state, false);
}
BENCHMARK(BM_AudioFrame_OpenAL)->Iterations(3600);

void BM_AudioFrame_SilentOutput(benchmark::State& state)
{
    RunAudioFrames(state, true);
}
BENCHMARK(BM_AudioFrame_SilentOutput)->Iterations(3600);

// The same frames by hand on OpenAL: a pool of 128 sources, a free one found by asking each for its state,
// placed, given a gain from the distance and played.
void BM_AudioFrame_RawOpenAL(benchmark::State& state)
{
    ALCdevice* device = alcOpenDevice(nullptr);
    ALCcontext* context = device ? alcCreateContext(device, nullptr) : nullptr;
    if (context == nullptr || alcMakeContextCurrent(context) == ALC_FALSE)
    {
        state.SkipWithError("no OpenAL device");
        return;
    }
    std::vector<ALuint> buffers;
    for (const char* name : {"Player_Footstep", "Enemy_Coward_Footstep", "Enemy_Attack", "Enemy_Defeat",
                             "Enemy_Footstep", "World_PodBreak", "Player_Jump", "World_ScrapCollect"})
    {
        Pa::SampleData data;
        Pa::SampleData::Decode(AssetRoot() / "Audio/Sounds" / (std::string(name) + ".wav"), data);
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO16, data.samples.data(), ALsizei(data.samples.size() * 2),
                     data.sampleRate);
        buffers.push_back(buffer);
    }
    std::vector<ALuint> sources(128);
    alGenSources(ALsizei(sources.size()), sources.data());
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);

    double owed = 0.0;
    std::uint64_t played = 0;
    for (auto _ : state)
    {
        owed += kOneShotsPerSecond * kFrame;
        alcSuspendContext(context);
        while (owed >= 1.0)
        {
            owed -= 1.0;
            for (ALuint source : sources)
            {
                ALint sourceState = 0;
                alGetSourcei(source, AL_SOURCE_STATE, &sourceState);
                if (sourceState != AL_PLAYING)
                {
                    const float angle = float(played % 64) * 0.1f;
                    alSourcei(source, AL_BUFFER, ALint(buffers[played % buffers.size()]));
                    alSource3f(source, AL_POSITION, 1500.0f * std::cos(angle), 0.0f,
                               -1500.0f * std::sin(angle));
                    alSourcef(source, AL_REFERENCE_DISTANCE, 200.0f);
                    alSourcef(source, AL_MAX_DISTANCE, 4000.0f);
                    alSourcePlay(source);
                    break;
                }
            }
            ++played;
        }
        alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
        alcProcessContext(context);
    }
    state.counters["one-shots"] = double(played);
    alDeleteSources(ALsizei(sources.size()), sources.data());
    alDeleteBuffers(ALsizei(buffers.size()), buffers.data());
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}
BENCHMARK(BM_AudioFrame_RawOpenAL)->Iterations(3600);
}  // namespace
