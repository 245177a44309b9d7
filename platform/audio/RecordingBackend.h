#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/audio/OutputBackend.h"

namespace Kiv::Platform::Audio
{
// An output that plays nothing and writes down every call it receives, in order, for tests of what the
// layers above ask of the output and when.
class RecordingBackend final : public OutputBackend
{
public:
    enum class Call
    {
        Open,
        Close,
        CreateBuffer,
        DestroyBuffer,
        AcquireVoice,
        ReleaseVoice,
        PlayVoice,
        SetVoiceLooping,
        SetVoiceGain,
        SetVoiceLowpass,
        SetVoicePlacement,
        SetListener,
        SetDoppler,
    };

    struct Record
    {
        Call call;
        std::uint32_t voice = 0;
        std::uint32_t buffer = 0;
        float value = 0.0f;  // gain, high-frequency gain, offset, Doppler scale or voice count
        float extra = 0.0f;  // speed of sound
        bool flag = false;   // loop or positional
        Vector position;
        Vector velocity;
        Vector forward;  // listener only
        Vector up;       // listener only
    };

    // voiceLimit: how many voices the pool holds at most, below what the system asks for.
    explicit RecordingBackend(int voiceLimit = 1 << 20) : voiceLimit_(voiceLimit) {}

    Result Open(int maxVoices) override;
    void Close() override;
    Result CreateBuffer(const SampleData& data, std::uint32_t& buffer) override;
    void DestroyBuffer(std::uint32_t buffer) override;
    bool AcquireVoice(std::uint32_t& voice) override;
    void ReleaseVoice(std::uint32_t voice) override;
    void PlayVoice(std::uint32_t voice, std::uint32_t buffer, bool loop, float offsetSeconds) override;
    void SetVoiceLooping(std::uint32_t voice, bool loop) override;
    void SetVoiceGain(std::uint32_t voice, float gain) override;
    void SetVoiceLowpass(std::uint32_t voice, float gainHF) override;
    void SetVoicePlacement(std::uint32_t voice, bool positional, const Vector& position,
                           const Vector& velocity) override;
    void SetListener(const Attributes3D& listener) override;
    void SetDoppler(float dopplerScale, float speedOfSound) override;

    // A copy of the calls so far.
    std::vector<Record> Records() const;
    void ClearRecords();

private:
    void Add(const Record& record);

    mutable std::mutex mutex_;
    int voiceLimit_;
    std::uint32_t nextBuffer_ = 1;
    std::vector<std::uint32_t> freeVoices_;
    std::vector<Record> records_;
};
}  // namespace Kiv::Platform::Audio
