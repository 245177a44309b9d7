// FBX models imported as the engine imports them: as a mesh, as an animation and as positions.
// Seeds: **/*.fbx
// Weight: 2
#include <cstddef>
#include <cstdint>

#include "engine/assets/ModelImporter.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kiv::Fuzz::QuietLogs();
    ModelImporter::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path path = Kiv::Fuzz::WriteScratchFile("model.fbx", data, size);
    {
        ModelImportResult result;
        ModelImporter::ImportMesh(path, result, false, true);
    }
    {
        AnimationImportResult result;
        ModelImporter::ImportAnimation(path, result);
    }
    {
        PositionsImportResult result;
        ModelImporter::ImportPositions(path, result, true);
    }
    return 0;
}
