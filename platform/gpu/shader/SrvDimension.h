#pragma once
// Texture view kinds, numbered as Direct3D's shader-resource-view dimensions.
#include <cstdint>

namespace Kiv::GpuShader
{

enum class SrvDimension : uint32_t
{
    Unknown = 0,
    Buffer = 1,
    Texture1D = 2,
    Texture1DArray = 3,
    Texture2D = 4,
    Texture2DArray = 5,
    Texture2DMS = 6,
    Texture2DMSArray = 7,
    Texture3D = 8,
    TextureCube = 9,
    TextureCubeArray = 10,
};

}  // namespace Kiv::GpuShader
