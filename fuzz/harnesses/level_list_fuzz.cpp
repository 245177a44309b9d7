// The level list, "Configuration/Levels.json", read as the engine reads it at start-up.
// Seeds: Configuration/Levels.json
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
    Kiv::Fuzz::WriteScratchFile("Configuration/Levels.json", data, size);
    LevelLoader::Get().LoadLevelList();
    return 0;
}
