#pragma once

namespace Assimp
{
class Importer;
}

namespace Kiv::Fbx
{
// What the FBX layer asks of assimp: only what the file holds (no embedded textures, no pivot helper
// nodes), every curve and bone kept. Files are then read with no post-processing step. Benchmarks give
// assimp alone the same settings.
void ApplyReaderSettings(Assimp::Importer& importer);
}  // namespace Kiv::Fbx
