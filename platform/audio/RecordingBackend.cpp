/*
 * Turns output calls into entries of records_ and keeps just enough state, a voice pool and a
 * buffer counter, to answer as a real output would. Methods that change that state do so in a
 * short locked block and then call Add, which takes mutex_ again for the entry itself.
 */
#include "platform/audio/RecordingBackend.h"

#include <algorithm>

namespace Kiv::Platform::Audio
{
// Locks mutex_, which is not recursive, so a caller must have let go of it first or it would
// deadlock.
void RecordingBackend::Add(const Record& record)
{
    std::lock_guard lock(mutex_);
    records_.push_back(record);
}

Result RecordingBackend::Open(int maxVoices)
{
    if (maxVoices <= 0)
    {
        return Result::InvalidParameter;
    }
    // The smaller limit wins: Open(64) with a voice limit of 2 makes two voices and records the
    // value 2.
    const int voices = std::min(maxVoices, voiceLimit_);
    {
        std::lock_guard lock(mutex_);
        freeVoices_.clear();
        // Filled downwards so that voice 1 is at the back and is handed out first.
        for (int i = voices; i > 0; --i)
        {
            freeVoices_.push_back(std::uint32_t(i));
        }
    }
    Add({Call::Open, 0, 0, float(voices)});
    return Result::Ok;
}

void RecordingBackend::Close()
{
    Add({Call::Close});
}

Result RecordingBackend::CreateBuffer(const SampleData&, std::uint32_t& buffer)
{
    {
        std::lock_guard lock(mutex_);
        // Numbering starts at 1, so 0 can stand for no buffer, and is not restarted by Open or
        // Close.
        buffer = nextBuffer_++;
    }
    Add({Call::CreateBuffer, 0, buffer});
    return Result::Ok;
}

void RecordingBackend::DestroyBuffer(std::uint32_t buffer)
{
    Add({Call::DestroyBuffer, 0, buffer});
}

bool RecordingBackend::AcquireVoice(std::uint32_t& voice)
{
    {
        std::lock_guard lock(mutex_);
        if (freeVoices_.empty())
        {
            // An empty pool returns before Add, so the records show only voices that were really
            // handed out.
            return false;
        }
        voice = freeVoices_.back();
        freeVoices_.pop_back();
    }
    Add({Call::AcquireVoice, voice});
    return true;
}

void RecordingBackend::ReleaseVoice(std::uint32_t voice)
{
    {
        std::lock_guard lock(mutex_);
        freeVoices_.push_back(voice);
    }
    Add({Call::ReleaseVoice, voice});
}

void RecordingBackend::PlayVoice(std::uint32_t voice, std::uint32_t buffer, bool loop, float offsetSeconds)
{
    Add({Call::PlayVoice, voice, buffer, offsetSeconds, 0.0f, loop});
}

void RecordingBackend::SetVoiceLooping(std::uint32_t voice, bool loop)
{
    Add({Call::SetVoiceLooping, voice, 0, 0.0f, 0.0f, loop});
}

void RecordingBackend::SetVoiceGain(std::uint32_t voice, float gain)
{
    Add({Call::SetVoiceGain, voice, 0, gain});
}

void RecordingBackend::SetVoiceLowpass(std::uint32_t voice, float gainHF)
{
    Add({Call::SetVoiceLowpass, voice, 0, gainHF});
}

void RecordingBackend::SetVoicePlacement(std::uint32_t voice, bool positional, const Vector& position,
                                         const Vector& velocity)
{
    Add({Call::SetVoicePlacement, voice, 0, 0.0f, 0.0f, positional, position, velocity});
}

void RecordingBackend::SetListener(const Attributes3D& listener)
{
    Add({Call::SetListener, 0, 0, 0.0f, 0.0f, false, listener.position, listener.velocity, listener.forward,
         listener.up});
}

void RecordingBackend::SetDoppler(float dopplerScale, float speedOfSound)
{
    Add({Call::SetDoppler, 0, 0, dopplerScale, speedOfSound});
}

std::vector<RecordingBackend::Record> RecordingBackend::Records() const
{
    std::lock_guard lock(mutex_);
    return records_;
}

// Empties the log alone; the voice pool and the buffer numbering carry on.
void RecordingBackend::ClearRecords()
{
    std::lock_guard lock(mutex_);
    records_.clear();
}
}  // namespace Kiv::Platform::Audio
