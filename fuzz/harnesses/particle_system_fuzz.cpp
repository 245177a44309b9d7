// Particle-system files: read as text, then loaded into a component as the level and the effect pools load
// them (on the GPU layer's null backend) and played for a few frames, stopped and played again. The renderer
// starts on the staged assets; the asset root is then the empty scratch folder, so an emitter naming a
// material ends the load quickly, as a missing material does (materials have their own harness, and
// compiling their shaders for every input would leave no time for the particles). The reader reports
// malformed files by raising the JSON library's errors, which its callers catch; they are an answer here,
// not a fault.
// Seeds: VFX/PS_*.json
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/render/GraphicsEngine.h"
#include "engine/render/Material.h"
#include "engine/world/Actor.h"
#include "engine/world/components/ParticleSystemComponent.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kiv::Fuzz::QuietLogs();
    Kiv::Fuzz::UseStagedAssetsWithNullRenderer();
    Kiv::Fuzz::UseScratchAssetRoot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try
    {
        // Without materials, as a tool that only lists a file's emitters would read it.
        static_cast<void>(GraphicsEngine::ReadParticleSystemText(
            std::string_view(reinterpret_cast<const char*>(data), size), nullptr));
    }
    catch (const nlohmann::json::exception&)
    {
    }

    const std::filesystem::path path = Kiv::Fuzz::WriteScratchFile("PS_Fuzz.json", data, size);
    Actor actor;
    auto* system = actor.AddComponent<ParticleSystemComponent>();
    try
    {
        if (!GraphicsEngine::GetInstance().LoadParticleSystem(path, *system))
        {
            return 0;
        }
    }
    catch (const nlohmann::json::exception&)
    {
        return 0;
    }
    static_cast<void>(system->GetDuration());
    for (const std::int32_t state : {ParticleSystemComponent::Playing, ParticleSystemComponent::Stopping,
                                     ParticleSystemComponent::Stopped, ParticleSystemComponent::Playing})
    {
        system->SetPlayState(state);
        for (const float step : {0.0f, 1.0f / 60.0f, 0.25f, 3.0f})
        {
            system->Update(step);
        }
    }
    return 0;
}
