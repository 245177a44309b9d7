#pragma once
#include <filesystem>
#include <string>

namespace Kiv::Tests
{
// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Writes a 16-bit WAV file with a sine tone (one or two channels).
void WriteTone(const std::filesystem::path& file, double seconds, double frequency, int channels = 1,
               int sampleRate = 22050);
void WriteText(const std::filesystem::path& file, const std::string& text);

// A bank folder with the sounds and the bank file of StandardBankText: "short.wav" (50 ms), "loop.wav"
// (200 ms), "track0.wav" to "track2.wav" (100 ms each), "stereo.wav" (two channels).
void WriteStandardSounds(const std::filesystem::path& folder);
// Events: "event:/Short" (one-shot on bus:/SFX), "event:/Loop" (looping, fade-out 0.5 s),
// "event:/Positional" (3-D, 1 to 20 m), "event:/Music" (three sounds picked by "Track", low-pass by
// "Lowpass", volume by "VolOverride", on bus:/Music), "event:/Glide" (looping while its "Loop" is 1).
std::string StandardBankText();
}  // namespace Kiv::Tests
