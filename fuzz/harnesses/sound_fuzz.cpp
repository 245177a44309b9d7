// Sound files a bank names, decoded as the audio system decodes them when it loads the bank.
// Seeds: Audio/Sounds/*.wav
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "fuzz/FuzzSupport.h"
#include "platform/audio/SampleData.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kiv::Fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Kiv::Platform::Audio;
    const std::filesystem::path path = Kiv::Fuzz::WriteScratchFile("sound.wav", data, size);
    SampleData sound;
    const Result decoded = SampleData::Decode(path, sound);
    // A decoded sound has whole frames of one or two channels at a real rate; a refusal leaves nothing.
    const bool whole = sound.channels >= 1 && sound.channels <= 2 && sound.sampleRate > 0 &&
                       !sound.samples.empty() &&
                       sound.samples.size() % static_cast<std::size_t>(sound.channels) == 0;
    if (decoded == Result::Ok ? !whole : !sound.samples.empty())
    {
        __builtin_trap();
    }
    return 0;
}
