#pragma once
// The pipeline stage of an HLSL program. The values are the platform's shader version type, so that a
// reflected kind can be stored as a byte as it is.
#include <cstdint>
#include <optional>
#include <string_view>

namespace Kiv::GpuShader
{

enum class HlslStage : uint8_t
{
    Pixel = 0,
    Vertex = 1,
    Geometry = 2,
    Hull = 3,
    Domain = 4,
    Compute = 5,
};

// "Deferred_PS" -> Pixel, "Forward_GS.hlsl" -> Geometry; a name without a _VS, _PS, _GS or _CS suffix
// (upper case, before the extension) is an include and gives nothing.
std::optional<HlslStage> StageFromFileName(std::string_view fileName);

// "vs", "ps", "gs", "hs", "ds", "cs"
std::string_view StageShortName(HlslStage stage);

}  // namespace Kiv::GpuShader
