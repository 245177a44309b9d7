#pragma once
#include <cstdint>
#include <vector>

#include "platform/audio/OutputBackend.h"

namespace Kiv::Platform::Audio
{
// The real output: an OpenAL Soft device and context, one source per voice, each with its own EFX low-pass
// filter. Attenuation is computed by the system, so the context's distance model is off; OpenAL keeps
// panning and Doppler. The device is chosen by OpenAL Soft (ALSOFT_DRIVERS=null gives silent output).
class OpenALBackend final : public OutputBackend
{
public:
    OpenALBackend() = default;
    ~OpenALBackend() override;
    OpenALBackend(const OpenALBackend&) = delete;
    OpenALBackend& operator=(const OpenALBackend&) = delete;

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
    void BeginBatch() override;
    void EndBatch() override;

    // Whether the device offers the EFX filters (without them the low-pass is not heard).
    bool HasFilters() const { return filtersAvailable_; }
    // The source and filter behind a voice, for tests that read the OpenAL state back.
    std::uint32_t SourceOf(std::uint32_t voice) const;
    std::uint32_t FilterOf(std::uint32_t voice) const;

private:
    struct Voice
    {
        std::uint32_t source = 0;
        std::uint32_t filter = 0;
        bool filterAttached = false;
    };

    void Bind() const;

    void* device_ = nullptr;
    void* context_ = nullptr;
    bool filtersAvailable_ = false;
    std::vector<Voice> voices_;  // voice number = index + 1
    std::vector<std::uint32_t> freeVoices_;
};
}  // namespace Kiv::Platform::Audio
