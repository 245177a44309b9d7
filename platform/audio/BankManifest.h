#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioResult.h"

namespace Kiv::Platform::Audio
{
// What a parameter does to the events that name it.
enum class EffectKind
{
    Volume,   // the event's gain is multiplied by the parameter's value
    Lowpass,  // 0 leaves the sound open; 1 applies the low-pass fully (high-frequency gain "amount")
    Select,   // the value, rounded and clamped, picks one of the event's sounds
    Sustain,  // the event loops while the value is 0.5 or more, and plays out its current pass below
};

struct ParameterDefinition
{
    std::string name;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    float seekSpeed = 0.0f;  // units per second towards a new target; 0 jumps at once
};

struct EffectDefinition
{
    EffectKind kind = EffectKind::Volume;
    std::string parameter;  // the event's own parameter of that name, else the global one
    float amount = 0.0f;    // low-pass: high-frequency gain at full effect
};

struct EventDefinition
{
    std::string path;                 // "event:/..."
    std::vector<std::string> sounds;  // sound files, relative to the bank file's folder
    std::string bus = "bus:/";
    bool loop = false;
    bool positional = false;    // "3d"
    float minDistance = 1.0f;   // metres
    float maxDistance = 20.0f;  // metres
    float volume = 1.0f;
    float fadeOut = 0.0f;  // seconds, for a stop that allows fading
    std::vector<ParameterDefinition> parameters;
    std::vector<EffectDefinition> effects;
};

// One bank file: a JSON object with "format": "kiv-audio-bank", "version": 1, and optional "strings"
// (the paths the bank set names, kept for tools), "buses", "parameters" (global) and "events".
struct BankManifest
{
    std::vector<std::string> buses;
    std::vector<ParameterDefinition> parameters;
    std::vector<EventDefinition> events;

    // The largest bank file read: a manifest of text (the staged ones are 2 KB), as every description is.
    static constexpr std::size_t MaxFileBytes = std::size_t{16} << 20;

    // Parses a bank file's text. Wrong kinds, missing required members and inconsistent values fail the
    // whole bank with BankMalformed; an unknown version fails with BankVersion. error, when given, says why.
    static Result Parse(std::string_view text, BankManifest& out, std::string* error = nullptr);
};

inline constexpr const char* kBankFormat = "kiv-audio-bank";
inline constexpr int kBankVersion = 1;
}  // namespace Kiv::Platform::Audio
