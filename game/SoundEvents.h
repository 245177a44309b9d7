#pragma once
#include <array>
#include <cstdint>

// The game plays every sound by a small numeric id; this table binds each id to its event path in the
// master banks. Ids 0 and 2 are never bound.
struct SoundEventEntry
{
    std::uint32_t id;
    const char* path;
};

// In registration order.
extern const std::array<SoundEventEntry, 40> SoundEventTable;

// The music's id: one instance is started by InitializeSoundEvents and plays for the rest of the process.
inline constexpr std::uint32_t MusicSoundId = 1;

// Registers every row of the table with the audio service, in table order (a path the banks lack leaves
// its id unbound), then starts the music without a position. Nothing without an audio service.
void InitializeSoundEvents();
