#pragma once
#include <cstdint>
#include <random>

// Where the game's random choices (the enemies', the cloud cards' start angles) come from: seeds from the
// platform's random device, unless a test or a scripted run fixed them. The patrol choice shares one
// generator among all enemies; the flight choice seeds a new one for every pass.
namespace AIRandom
{
// A seed for a new generator.
std::uint32_t NextSeed();
// The shared generator, seeded once on first use (safe against concurrent first calls).
std::mt19937& SharedGenerator();
// Every later seed comes from a sequence started at `seed`, and the shared generator restarts from it: the
// same seed gives the same choices.
void UseFixedSeed(std::uint32_t seed);
// Back to the random device (the shared generator is reseeded from it).
void UseRandomDevice();
}  // namespace AIRandom
