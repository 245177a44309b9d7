/*
 * Writes the files the audio tests load: sine tones as WAV through libsndfile, plain text, and the
 * text of one bank whose events name those tones. Sounds and bank text are separate, so a test
 * writes both into the same folder before it loads the bank. The bank names its sounds by bare
 * file name, which must match what WriteStandardSounds writes.
 */
#include "AudioTestFiles.h"

#include <sndfile.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <vector>

#include <unistd.h>

namespace Kiv::Tests
{
TempFolder::TempFolder()
{
    // Process id and counter together keep folders apart, both between test processes running side
    // by side and between objects within one.
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("kiv_audio_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // An earlier process with the same id may have left a folder of this name.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder()
{
    // The error_code overload reports a failure without throwing, which a destructor must not do.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void WriteTone(const std::filesystem::path& file, double seconds, double frequency, int channels,
               int sampleRate)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
    if (sound == nullptr)
    {
        throw std::runtime_error("cannot write " + file.string());
    }
    // The cast drops the fraction: 0.05 s at 22050 Hz is 1102.5, so 1102 frames.
    const auto frames = static_cast<std::size_t>(seconds * sampleRate);
    std::vector<short> samples(frames * channels);
    for (std::size_t i = 0; i < frames; ++i)
    {
        const double value = 0.5 * std::sin(2.0 * M_PI * frequency * double(i) / sampleRate);
        for (int c = 0; c < channels; ++c)
        {
            // Channels are interleaved and carry the same value; the peak is half of full scale,
            // 16383.
            samples[i * channels + c] = static_cast<short>(value * 32767.0);
        }
    }
    sf_writef_short(sound, samples.data(), sf_count_t(frames));
    // Closing completes the WAV header, so a reader must come after this.
    sf_close(sound);
}

void WriteText(const std::filesystem::path& file, const std::string& text)
{
    // The stream creates the file but not its folder.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << text;
}

void WriteStandardSounds(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    WriteTone(folder / "short.wav", 0.05, 440.0);
    WriteTone(folder / "loop.wav", 0.2, 330.0);
    WriteTone(folder / "track0.wav", 0.1, 220.0);
    WriteTone(folder / "track1.wav", 0.1, 247.0);
    WriteTone(folder / "track2.wav", 0.1, 262.0);
    WriteTone(folder / "stereo.wav", 0.1, 262.0, 2);
}

std::string StandardBankText()
{
    return R"({
  "format": "kiv-audio-bank", "version": 1,
  "buses": ["bus:/", "bus:/Music", "bus:/SFX"],
  "parameters": [
    {"name": "Lowpass", "min": 0, "max": 1, "default": 0},
    {"name": "Track", "min": 0, "max": 5, "default": 0},
    {"name": "VolOverride", "min": 0, "max": 1, "default": 1, "seekSpeed": 2}
  ],
  "events": [
    {"path": "event:/Short", "sound": "short.wav", "bus": "bus:/SFX",
     "effects": [{"type": "lowpass", "parameter": "Lowpass", "gainHF": 0.1}]},
    {"path": "event:/Loop", "sound": "loop.wav", "bus": "bus:/SFX", "loop": true, "fadeOut": 0.5},
    {"path": "event:/Positional", "sound": "short.wav", "bus": "bus:/SFX", "3d": true,
     "minDistance": 1, "maxDistance": 20},
    {"path": "event:/Music", "sounds": ["track0.wav", "track1.wav", "track2.wav"], "bus": "bus:/Music",
     "loop": true, "volume": 0.8, "fadeOut": 1.0,
     "effects": [{"type": "select", "parameter": "Track"},
                 {"type": "lowpass", "parameter": "Lowpass", "gainHF": 0.1},
                 {"type": "volume", "parameter": "VolOverride"}]},
    {"path": "event:/Glide", "sound": "loop.wav", "bus": "bus:/SFX", "loop": true,
     "parameters": [{"name": "Loop", "min": 0, "max": 1, "default": 1}],
     "effects": [{"type": "sustain", "parameter": "Loop"}]}
  ]
})";
}
}  // namespace Kiv::Tests
