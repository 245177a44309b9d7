// A level file, read as the level-loading thread reads it. The input is also the effect file
// "VFX/fuzz.json", so a visual-effect component whose "JsonName" is "fuzz" reads the same bytes as its
// effect definition.
// Seeds: Levels/*/*_Level.json
#include <cstddef>
#include <cstdint>

#include "engine/world/level/LevelLoader.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kiv::Fuzz::QuietLogs();
    Kiv::Fuzz::UseScratchAssetRoot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Kiv::Fuzz::WriteScratchFile("Levels/fuzz/fuzz_Level.json", data, size);
    Kiv::Fuzz::WriteScratchFile("VFX/fuzz.json", data, size);
    LevelLoader::Get().LoadLevelFile("Levels/fuzz/fuzz_Level.json", nullptr);
    return 0;
}
