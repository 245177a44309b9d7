/*
 * Plays sound through one OpenAL device and context, giving each voice its own source and, where
 * EFX is present, its own low-pass filter. Open creates the whole voice pool; AcquireVoice and
 * ReleaseVoice then move numbers out of and into freeVoices_, and the setters turn a voice number
 * into an index by subtracting one. After Open, methods call Bind before touching sources, buffers
 * or the listener, because those OpenAL calls act on the current context. Buffers are not tracked
 * here, so the caller releases the voices, destroys the buffers and then calls Close, in that
 * order.
 */
#include "platform/audio/OpenALBackend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/efx.h>

#include "platform/audio/SampleData.h"

namespace Kiv::Platform::Audio
{
namespace
{
// EFX entry points, fetched once the device says it has the extension.
struct EfxFunctions
{
    LPALGENFILTERS genFilters = nullptr;
    LPALDELETEFILTERS deleteFilters = nullptr;
    LPALFILTERI filteri = nullptr;
    LPALFILTERF filterf = nullptr;

    bool loaded = false;

    void Load()
    {
        genFilters = reinterpret_cast<LPALGENFILTERS>(alGetProcAddress("alGenFilters"));
        deleteFilters = reinterpret_cast<LPALDELETEFILTERS>(alGetProcAddress("alDeleteFilters"));
        filteri = reinterpret_cast<LPALFILTERI>(alGetProcAddress("alFilteri"));
        filterf = reinterpret_cast<LPALFILTERF>(alGetProcAddress("alFilterf"));
        // One missing entry point turns the whole set off, so callers test this flag instead of
        // four pointers.
        loaded = genFilters && deleteFilters && filteri && filterf;
    }
};

// Fetched once for the process; the pointers do not depend on the device.
const EfxFunctions& Efx()
{
    static const EfxFunctions functions = []
    {
        EfxFunctions loaded;
        loaded.Load();
        return loaded;
    }();
    return functions;
}

ALCdevice* Device(void* device)
{
    return static_cast<ALCdevice*>(device);
}
ALCcontext* Context(void* context)
{
    return static_cast<ALCcontext*>(context);
}
}  // namespace

OpenALBackend::~OpenALBackend()
{
    Close();
}

void OpenALBackend::Bind() const
{
    // Several systems may live in one process (tests); the calls below go to the current context.
    if (context_ != nullptr && alcGetCurrentContext() != Context(context_))
    {
        alcMakeContextCurrent(Context(context_));
    }
}

Result OpenALBackend::Open(int maxVoices)
{
    if (device_ != nullptr)
    {
        return Result::AlreadyInitialized;
    }
    if (maxVoices <= 0)
    {
        return Result::InvalidParameter;
    }
    // A null name asks for the default device.
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr)
    {
        return Result::OutputFailed;
    }
    // A zero-terminated list of pairs: Open(32) asks for 32 mono and 8 stereo sources. The loop
    // below finds out how many sources can really be made.
    const ALCint attributes[] = {ALC_MONO_SOURCES, maxVoices, ALC_STEREO_SOURCES, 8, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (context == nullptr || alcMakeContextCurrent(context) == ALC_FALSE)
    {
        if (context != nullptr)
        {
            alcDestroyContext(context);
        }
        alcCloseDevice(device);
        return Result::OutputFailed;
    }
    // Stored before the voices are made, so that Close can tear everything down if not even one
    // source is available.
    device_ = device;
    context_ = context;
    // The context is current by now, and the extension test comes first, so Efx() looks up its
    // entry points only for a device that offers them.
    filtersAvailable_ = alcIsExtensionPresent(device, "ALC_EXT_EFX") == ALC_TRUE && Efx().loaded;

    alDistanceModel(AL_NONE);
    // Clears any older error, so the first check in the loop reports on alGenSources alone.
    alGetError();
    voices_.reserve(std::size_t(maxVoices));
    for (int i = 0; i < maxVoices; ++i)
    {
        Voice voice;
        alGenSources(1, &voice.source);
        if (alGetError() != AL_NO_ERROR)
        {
            break;  // the device holds fewer sources: the remaining sounds play silently
        }
        if (filtersAvailable_)
        {
            Efx().genFilters(1, &voice.filter);
            Efx().filteri(voice.filter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
            Efx().filterf(voice.filter, AL_LOWPASS_GAIN, 1.0f);
            Efx().filterf(voice.filter, AL_LOWPASS_GAINHF, 1.0f);
        }
        voices_.push_back(voice);
    }
    if (voices_.empty())
    {
        Close();
        return Result::OutputFailed;
    }
    freeVoices_.reserve(voices_.size());
    // Pushed from the highest number down, because AcquireVoice takes from the back: with three
    // voices the list is 3, 2, 1 and voice 1 goes out first. Numbers start at 1, which leaves 0
    // free to mean no voice.
    for (std::size_t i = voices_.size(); i > 0; --i)
    {
        freeVoices_.push_back(std::uint32_t(i));
    }
    return Result::Ok;
}

// Does nothing when no device is open, so the destructor may follow an explicit Close.
void OpenALBackend::Close()
{
    if (device_ == nullptr)
    {
        return;
    }
    Bind();
    for (Voice& voice : voices_)
    {
        alSourceStop(voice.source);
        alSourcei(voice.source, AL_BUFFER, 0);
        alDeleteSources(1, &voice.source);
        if (voice.filter != 0)
        {
            Efx().deleteFilters(1, &voice.filter);
        }
    }
    voices_.clear();
    freeVoices_.clear();
    // A context must not be current when it is destroyed, and the device can be closed only after
    // its context is gone, which fixes the order of these steps.
    if (alcGetCurrentContext() == Context(context_))
    {
        alcMakeContextCurrent(nullptr);
    }
    alcDestroyContext(Context(context_));
    alcCloseDevice(Device(device_));
    context_ = nullptr;
    device_ = nullptr;
}

// Uploads 16-bit samples and writes the new id to buffer only on success. OpenAL copies the data,
// so the caller may drop it afterwards.
Result OpenALBackend::CreateBuffer(const SampleData& data, std::uint32_t& buffer)
{
    if (context_ == nullptr)
    {
        return Result::NotInitialized;
    }
    if (data.channels < 1 || data.channels > 2 || data.samples.empty())
    {
        return Result::InvalidParameter;
    }
    Bind();
    // Drops errors left by earlier calls, which would otherwise be taken for a failure of
    // alGenBuffers.
    alGetError();
    ALuint id = 0;
    alGenBuffers(1, &id);
    if (alGetError() != AL_NO_ERROR)
    {
        return Result::OutOfBuffers;
    }
    // The size is in bytes over both channels: 1000 stereo frames are 2000 samples, so 4000 bytes.
    alBufferData(id, data.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, data.samples.data(),
                 ALsizei(data.samples.size() * sizeof(std::int16_t)), data.sampleRate);
    if (alGetError() != AL_NO_ERROR)
    {
        alDeleteBuffers(1, &id);
        return Result::OutOfBuffers;
    }
    buffer = id;
    return Result::Ok;
}

// OpenAL refuses to delete a buffer that is still attached to a source, so voices playing it must
// be released first.
void OpenALBackend::DestroyBuffer(std::uint32_t buffer)
{
    Bind();
    alDeleteBuffers(1, &buffer);
}

bool OpenALBackend::AcquireVoice(std::uint32_t& voice)
{
    if (freeVoices_.empty())
    {
        return false;
    }
    voice = freeVoices_.back();
    freeVoices_.pop_back();
    return true;
}

// Expects a number from AcquireVoice that has not been released since; a second release would put
// it in the pool twice. Gain and placement stay as they were, so whoever takes the voice next sets
// them again.
void OpenALBackend::ReleaseVoice(std::uint32_t voice)
{
    Bind();
    Voice& v = voices_[voice - 1];
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    if (v.filterAttached)
    {
        alSourcei(v.source, AL_DIRECT_FILTER, AL_FILTER_NULL);
        v.filterAttached = false;
    }
    freeVoices_.push_back(voice);
}

void OpenALBackend::PlayVoice(std::uint32_t voice, std::uint32_t buffer, bool loop, float offsetSeconds)
{
    Bind();
    const ALuint source = voices_[voice - 1].source;
    // The buffer of a playing source cannot be changed, so the source is stopped first. The offset
    // is set while it is stopped and takes effect when alSourcePlay starts it.
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, ALint(buffer));
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_SEC_OFFSET, offsetSeconds);
    alSourcePlay(source);
}

void OpenALBackend::SetVoiceLooping(std::uint32_t voice, bool loop)
{
    Bind();
    alSourcei(voices_[voice - 1].source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

void OpenALBackend::SetVoiceGain(std::uint32_t voice, float gain)
{
    Bind();
    alSourcef(voices_[voice - 1].source, AL_GAIN, gain);
}

// Does nothing for a voice without a filter. Otherwise 1 or more detaches the filter, 0.4 is used
// as it is, and -0.2 becomes 0.
void OpenALBackend::SetVoiceLowpass(std::uint32_t voice, float gainHF)
{
    Voice& v = voices_[voice - 1];
    if (v.filter == 0)
    {
        return;
    }
    Bind();
    if (gainHF >= 1.0f)
    {
        if (v.filterAttached)
        {
            alSourcei(v.source, AL_DIRECT_FILTER, AL_FILTER_NULL);
            v.filterAttached = false;
        }
        return;
    }
    Efx().filterf(v.filter, AL_LOWPASS_GAINHF, gainHF < 0.0f ? 0.0f : gainHF);
    // A filter's settings are copied when it is attached, so it is attached again after every change.
    alSourcei(v.source, AL_DIRECT_FILTER, ALint(v.filter));
    v.filterAttached = true;
}

void OpenALBackend::SetVoicePlacement(std::uint32_t voice, bool positional, const Vector& position,
                                      const Vector& velocity)
{
    Bind();
    const ALuint source = voices_[voice - 1].source;
    if (positional)
    {
        // OpenAL's world is right-handed: the caller's forward axis (+z) is OpenAL's -z.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
        // A position of (1, 2, 3) is passed as (1, 2, -3). Velocity is mirrored in the same way,
        // or Doppler would hear approach as retreat along that axis.
        alSource3f(source, AL_POSITION, position.x, position.y, -position.z);
        alSource3f(source, AL_VELOCITY, velocity.x, velocity.y, -velocity.z);
    }
    else
    {
        // A source at the origin relative to the listener has no direction, and its zero velocity
        // adds no motion of its own.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    }
}

void OpenALBackend::SetListener(const Attributes3D& listener)
{
    Bind();
    alListener3f(AL_POSITION, listener.position.x, listener.position.y, -listener.position.z);
    alListener3f(AL_VELOCITY, listener.velocity.x, listener.velocity.y, -listener.velocity.z);
    // OpenAL takes forward and up as one array of six floats. Both are mirrored like the
    // positions: forward (0, 0, 1) becomes (0, 0, -1).
    const ALfloat orientation[6] = {listener.forward.x, listener.forward.y, -listener.forward.z,
                                    listener.up.x,      listener.up.y,      -listener.up.z};
    alListenerfv(AL_ORIENTATION, orientation);
}

void OpenALBackend::SetDoppler(float dopplerScale, float speedOfSound)
{
    Bind();
    alDopplerFactor(dopplerScale);
    alSpeedOfSound(speedOfSound);
}

// Holds back changes until EndBatch, so each call needs its matching EndBatch.
void OpenALBackend::BeginBatch()
{
    if (context_ != nullptr)
    {
        Bind();
        alcSuspendContext(Context(context_));
    }
}

void OpenALBackend::EndBatch()
{
    if (context_ != nullptr)
    {
        alcProcessContext(Context(context_));
    }
}

// Returns 0 for a number outside the pool: with 8 voices, 0 and 9 both give 0.
std::uint32_t OpenALBackend::SourceOf(std::uint32_t voice) const
{
    return voice >= 1 && voice <= voices_.size() ? voices_[voice - 1].source : 0;
}

// A result of 0 means either a number outside the pool or a voice made without a filter.
std::uint32_t OpenALBackend::FilterOf(std::uint32_t voice) const
{
    return voice >= 1 && voice <= voices_.size() ? voices_[voice - 1].filter : 0;
}
}  // namespace Kiv::Platform::Audio
