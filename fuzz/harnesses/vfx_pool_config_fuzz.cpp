// The effect pools' configuration ("Configuration/VFXManager.json"), read as the effect manager reads it
// before it builds the pools.
// Seeds: Configuration/VFXManager.json
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/render/vfx/VFXManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static_cast<void>(
        Kiv::VFXManager::ReadPoolConfigText(std::string_view(reinterpret_cast<const char*>(data), size)));
    return 0;
}
