// The level list, "Configuration/Levels.json", read as the engine reads it at start-up.
// Seeds: Configuration/Levels.json
#include <cstddef>
#include <cstdint>

#include "engine/assets/AssetRoots.h"
#include "engine/world/level/LevelLoader.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kiv::Fuzz::QuietLogs();
    EngineAssetRoot = Kiv::Fuzz::ScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Kiv::Fuzz::WriteScratchFile("Configuration/Levels.json", data, size);
    LevelLoader::Get().LoadLevelList();
    return 0;
}
