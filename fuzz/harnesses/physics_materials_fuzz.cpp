// The physics materials file, "Configuration/PhysicsMaterials.json", read into the material library.
// Seeds: Configuration/PhysicsMaterials.json
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/core/ServiceRegistry.h"
#include "engine/world/physics/PhysXMaterialLibrary.h"
#include "engine/world/physics/PhysicsInterface.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kiv::Fuzz::QuietLogs();
    Kiv::Fuzz::UseScratchAssetRoot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path path = Kiv::Fuzz::WriteScratchFile("Materials.json", data, size);
    // A fresh library and physics service per input: materials accumulate in both.
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::PhysXMaterialLibrary>(), true);
    {
        Kiv::PhysicsInterface physics(1.0f, 10.0f);
        physics.Initialize();
        physics.LoadMaterials(path);
    }
    Kiv::ServiceRegistry::Clear();
    return 0;
}
