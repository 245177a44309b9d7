#pragma once
#include <cstddef>

// How large a content file of each kind may be. A file beyond its bound is refused before a byte of it is
// read, and named as a file that cannot be used (a file the size of a disk, or a sparse one of gigabytes of
// zeros, was read whole before a reader refused it). Each bound leaves room for content far beyond the
// sample's; the largest staged file of each kind is named beside it. Readers that other layers serve keep
// their bounds there: sound files (Platform::Audio::SampleData::MaxFileBytes, 256 MiB: ten minutes of 48 kHz
// stereo sound in 32-bit floats is 220 MiB), sound banks (BankManifest::MaxFileBytes), compiled shaders
// (64 MiB) and shader sources (4 MiB), interface files (Vui::Limits::MaxFileBytes), the font's metrics
// (FontFileLimits::MaxFileBytes) and particle systems (ParticleSystemFileLimits::MaxFileBytes), the last
// three 16 MiB as descriptions are.
namespace Kiv::ContentBounds
{
inline constexpr std::size_t MiB = std::size_t{1} << 20;

// Settings and descriptions written as text or BSON: the level list and level visuals, materials, physics
// materials, tuning files, animators, state machines and clip sets, effect pools and definitions, behaviour
// trees and script graphs. The largest staged is 3 KB (a script graph); a description of a thousand
// times that is still read at once.
inline constexpr std::size_t Description = 16 * MiB;

// Level files: a record of about 1.3 KB for each actor (lv02, the largest staged, holds 218 actors in
// 284 KB), so some fifty thousand actors.
inline constexpr std::size_t Level = 64 * MiB;

// FBX models, animation clips and navigation meshes (the largest staged, a character, is 182 KB): more than
// a thousand times that. The reader takes several times the file's size while it parses, so the bound also
// bounds what one import may cost.
inline constexpr std::size_t Model = 256 * MiB;

// DDS textures (the largest staged is 524 KB): an 8192 x 8192 block-compressed texture or a 4096 x 4096 one
// of 8-bit RGBA, each with its mips, is 85 MiB; a 2048 x 2048 cube map of half-float RGBA is 192 MiB.
inline constexpr std::size_t Texture = 256 * MiB;

// Videos (the largest staged, the intro, is 145 KB) are streamed, never read whole: ten minutes at
// 1080p and 10 Mbit/s is 750 MB.
inline constexpr std::size_t Video = 1024 * MiB;
}  // namespace Kiv::ContentBounds
