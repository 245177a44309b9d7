#pragma once
#include <cstdint>

#include "platform/audio/AudioResult.h"
#include "platform/audio/AudioTypes.h"

namespace Kiv::Platform::Audio
{
struct SampleData;

// What the studio system needs of an output: sample buffers, a fixed pool of voices that play them, and
// one listener. Vectors arrive in the caller's left-handed world units; the output converts them.
// The system calls an output only while holding its own lock, so an output needs no lock of its own
// against the system.
class OutputBackend
{
public:
    virtual ~OutputBackend() = default;

    // Opens the output with room for up to maxVoices voices playing at once.
    virtual Result Open(int maxVoices) = 0;
    virtual void Close() = 0;

    virtual Result CreateBuffer(const SampleData& data, std::uint32_t& buffer) = 0;
    virtual void DestroyBuffer(std::uint32_t buffer) = 0;

    // A free voice, or false when all are busy (the caller then plays the sound silently).
    virtual bool AcquireVoice(std::uint32_t& voice) = 0;
    // Stops the voice, detaches its buffer and returns it to the pool.
    virtual void ReleaseVoice(std::uint32_t voice) = 0;

    // Starts the buffer on the voice from offsetSeconds.
    virtual void PlayVoice(std::uint32_t voice, std::uint32_t buffer, bool loop, float offsetSeconds) = 0;
    virtual void SetVoiceLooping(std::uint32_t voice, bool loop) = 0;
    virtual void SetVoiceGain(std::uint32_t voice, float gain) = 0;
    // High-frequency gain of the voice's low-pass filter; 1 takes the filter off.
    virtual void SetVoiceLowpass(std::uint32_t voice, float gainHF) = 0;
    // A positional voice sits at position in the world; a voice that is not is heard without direction.
    virtual void SetVoicePlacement(std::uint32_t voice, bool positional, const Vector& position,
                                   const Vector& velocity) = 0;

    virtual void SetListener(const Attributes3D& listener) = 0;
    // Doppler scale, and the speed of sound in world units per second.
    virtual void SetDoppler(float dopplerScale, float speedOfSound) = 0;

    // Groups the changes of one update so the output applies them together.
    virtual void BeginBatch() {}
    virtual void EndBatch() {}
};
}  // namespace Kiv::Platform::Audio
