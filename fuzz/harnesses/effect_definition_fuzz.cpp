// Effect definitions, read into an effect actor as the effect pools read them, with the mesh library (its
// built-in meshes) and the renderer on the GPU layer's null backend; the actor is then played for a few
// frames, stopped and played again. The renderer starts on the staged assets; the asset root is then the
// scratch folder, where the input is also the particle-system file "VFX/fuzz.json", so a particle entry
// whose "ContentPath" is "VFX/fuzz.json" reads the same bytes as its particle system.
// Seeds: VFX/Definitions/*.json
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/assets/MeshLibrary.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/vfx/VFXActor.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kiv::Fuzz::QuietLogs();
    Kiv::Fuzz::UseStagedAssetsWithNullRenderer();
    auto library = std::make_unique<Kiv::MeshLibrary>();
    library->LoadDefaults();
    Kiv::ServiceRegistry::Register(std::move(library));
    Kiv::Fuzz::UseScratchAssetRoot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Kiv::Fuzz::WriteScratchFile("VFX/fuzz.json", data, size);
    Kiv::VFXActor actor;
    if (!actor.LoadDefinitionText(std::string_view(reinterpret_cast<const char*>(data), size)))
    {
        return 0;
    }
    bool finished = false;
    actor.SetOnFinished([&finished] { finished = true; }, Kiv::VFXActor::ParticleSystemsDone);
    const CommonUtilities::Matrix4x4<float> at;
    const CommonUtilities::Vector3<float> velocity{1.0f, 0.0f, 0.0f};
    for (const bool follow : {false, true})
    {
        actor.Play(&at, &velocity, follow);
        for (const float step : {1.0f / 60.0f, 0.25f, 2.0f, 30.0f})
        {
            actor.Update(step);
        }
        actor.Stop();
    }
    return 0;
}
