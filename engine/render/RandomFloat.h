#pragma once
#include <cstdint>

// A uniform float from a (inclusive) to b: the next output of this thread's 32-bit Mersenne Twister shifted
// right by 8, times 2^-24, scaled to (b - a) and moved by a. Each thread has its own generator, seeded from
// the platform's random device on its first draw.
float RandomFloat(float a, float b);

// Seeds this thread's generator (standard initialisation from one 32-bit value), for repeatable draws.
void SeedRandomFloat(std::uint32_t seed);
