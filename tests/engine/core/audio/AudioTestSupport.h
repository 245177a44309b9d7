/*
 * Gives the audio tests an asset root and actor access that need neither the game nor its files.
 * TestAudioAssets builds a root on disk from computed tones and JSON bank texts. It does not
 * install itself: a test passes its Root() to InstallTestHooks, which stores the path and hands
 * the service three functions, one to resolve paths and two to read an Actor. That has to happen
 * before the service loads its banks.
 */
#pragma once
// Files and stand-ins for the audio service's tests: an asset root in a temporary folder holding the two
// master banks and their sounds, and a minimal Actor read through the audio hooks.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/audio/AudioHooks.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"

// The world library's Actor is not part of the engine core; the hooks read this one instead.
class Actor
{
public:
    CommonUtilities::Matrix4x4<float> transform;
    bool hasController = false;
    CommonUtilities::Vector3<float> controllerVelocity;
};

namespace Kiv::Tests
{
// The static local of an inline function is one object for the whole program, so each source file
// that includes this header sees the same root.
inline std::filesystem::path& TestAssetRoot()
{
    static std::filesystem::path root;
    return root;
}

// A path with no file under the root comes back unchanged and is then relative to the working
// folder. This form of exists throws when the path cannot be examined, as with a loop of symbolic
// links.
inline std::filesystem::path ResolveUnderTestRoot(const std::string& path)
{
    const std::filesystem::path file = TestAssetRoot() / path;
    return std::filesystem::exists(file) ? file : std::filesystem::path(path);
}

inline bool TestActorTransform(const Actor& actor, CommonUtilities::Matrix4x4<float>& transform)
{
    transform = actor.transform;
    return true;
}

// The velocity is written in either case; the return value tells the caller whether there is a
// controller it belongs to.
inline bool TestControllerVelocity(Actor& actor, CommonUtilities::Vector3<float>& velocity)
{
    velocity = actor.controllerVelocity;
    return actor.hasController;
}

inline void InstallTestHooks(const std::filesystem::path& root)
{
    TestAssetRoot() = root;
    // The hooks are matched by position: path resolver, actor transform, controller velocity.
    AudioHooks::Install({&ResolveUnderTestRoot, &TestActorTransform, &TestControllerVelocity});
}

// A 16-bit mono WAV file with a sine tone.
inline void WriteToneWav(const std::filesystem::path& file, double seconds, double frequency)
{
    constexpr std::uint32_t rate = 22050;
    // The fraction is cut off: 0.05 s gives 1102 frames from 1102.5, and 0.2 s gives 4410.
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    std::vector<std::int16_t> samples(frames);
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        samples[i] = static_cast<std::int16_t>(16000.0 * std::sin(2.0 * M_PI * frequency * i / rate));
    }
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    // Both helpers write the bytes in the order of the host. WAV fields are little-endian, so the
    // file is valid only when written on a little-endian machine.
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t bytes = frames * 2;
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first eight bytes: 36 more header bytes plus the samples,
    // so 2240 for a tone of 1102 frames.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    // Bytes per second: one channel of two-byte samples. The next two fields are the bytes per
    // frame and the bits per sample.
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

inline void WriteFile(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream is closed at the end of the statement, so the text is in the file when
    // the function returns. An existing file is replaced.
    std::ofstream(file, std::ios::binary) << text;
}

inline const char* TestStringsBank()
{
    return R"({"format": "kiv-audio-bank", "version": 1,
  "strings": ["bus:/", "bus:/Music", "bus:/SFX", "event:/Music", "event:/Player/Jump", "event:/Enemy/Footstep",
              "event:/Player/Glide Loop"]})";
}

// The tests rely on these values, such as the music's fadeOut, the gainHF of 0.1 and the default
// of Loop. The sound paths start from the folder of the bank, so "../Sounds/a.wav" is the
// Audio/Sounds/a.wav written by TestAudioAssets.
inline const char* TestMasterBank()
{
    return R"({"format": "kiv-audio-bank", "version": 1,
  "buses": ["bus:/", "bus:/Music", "bus:/SFX"],
  "parameters": [{"name": "Lowpass"}, {"name": "Track", "max": 5}, {"name": "VolOverride", "default": 1}],
  "events": [
    {"path": "event:/Music", "sounds": ["../Sounds/a.wav", "../Sounds/b.wav"], "bus": "bus:/Music", "loop": true,
     "fadeOut": 1, "effects": [{"type": "select", "parameter": "Track"},
                               {"type": "lowpass", "parameter": "Lowpass", "gainHF": 0.1}]},
    {"path": "event:/Player/Jump", "sound": "../Sounds/a.wav", "bus": "bus:/SFX",
     "effects": [{"type": "lowpass", "parameter": "Lowpass", "gainHF": 0.1}]},
    {"path": "event:/Enemy/Footstep", "sound": "../Sounds/a.wav", "bus": "bus:/SFX", "3d": true},
    {"path": "event:/Player/Glide Loop", "sound": "../Sounds/b.wav", "bus": "bus:/SFX", "loop": true,
     "parameters": [{"name": "Loop", "default": 1}], "effects": [{"type": "sustain", "parameter": "Loop"}]}
  ]})";
}

// A temporary asset root with "Audio/Desktop/Master.strings.bank", "Audio/Desktop/Master.bank" and the
// sounds they name; removed with the object.
class TestAudioAssets
{
public:
    TestAudioAssets()
    {
        // The process id keeps test processes running at the same time apart, and the counter does
        // so for objects within one process. A folder left by an earlier process with the same id
        // is removed first.
        static std::atomic<int> counter{0};
        root_ = std::filesystem::temp_directory_path() /
                ("kiv_audio_service_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(root_);
        WriteToneWav(root_ / "Audio/Sounds/a.wav", 0.05, 440.0);
        WriteToneWav(root_ / "Audio/Sounds/b.wav", 0.2, 330.0);
        WriteFile(StringsBank(), TestStringsBank());
        WriteFile(MasterBank(), TestMasterBank());
    }
    ~TestAudioAssets()
    {
        // With an error code the removal reports failure instead of throwing, which in a
        // destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    // A copy would name the same folder, and the first of the two to be destroyed would delete it
    // for both.
    TestAudioAssets(const TestAudioAssets&) = delete;
    TestAudioAssets& operator=(const TestAudioAssets&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path StringsBank() const { return root_ / "Audio/Desktop/Master.strings.bank"; }
    std::filesystem::path MasterBank() const { return root_ / "Audio/Desktop/Master.bank"; }

private:
    std::filesystem::path root_;
};
}  // namespace Kiv::Tests
