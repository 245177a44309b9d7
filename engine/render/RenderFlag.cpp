/*
 * Looks a flag name up in a fixed table by linear search. Only single names are found, so
 * combining flags is left to the caller.
 */
#include "engine/render/RenderFlag.h"

#include <array>
#include <utility>

std::optional<std::uint32_t> RenderFlag::FromName(std::string_view name)
{
    static constexpr std::array<std::pair<std::string_view, std::uint32_t>, 10> Names = {{
        {"RenderFlag_None", None},
        {"RenderFlag_Alpha", Alpha},
        {"RenderFlag_PremultipliedAlpha", PremultipliedAlpha},
        {"RenderFlag_Additive", Additive},
        {"RenderFlag_Domain_Forward", DomainForward},
        {"RenderFlag_Domain_Deferred", DomainDeferred},
        {"RenderFlag_WireMesh", WireMesh},
        {"RenderFlag_Outline", Outline},
        {"RenderFlag_IgnoreShadowPass", IgnoreShadowPass},
        {"RenderFlag_ParticleSystem", ParticleSystem},
    }};
    for (const auto& [flagName, value] : Names)
    {
        if (flagName == name)
        {
            return value;
        }
    }
    // An empty result means an unknown name, which stays distinct from RenderFlag_None, a found
    // value of 0.
    return std::nullopt;
}
