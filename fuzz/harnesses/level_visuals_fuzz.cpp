// Level-visuals files ("Configuration/LevelVisuals.json"), read for the sample levels' names and the
// effect gallery's. A text that gives no entry leaves every value as it was; one that is refused gives none.
// Seeds:
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/world/level/LevelVisuals.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CloudLayers inForce{};
    for (std::size_t i = 0; i < inForce.size(); ++i)
    {
        inForce[i].height = 100.0f + static_cast<float>(i);
    }
    for (const std::string_view level : {"lvhub", "lv02", "lvmenu", "lv_vfxgym", ""})
    {
        std::string refusal;
        const LevelVisuals visuals = ReadLevelVisuals(text, level, inForce, &refusal);
        if (!refusal.empty() && (visuals.hasClouds || visuals.hasFog))
        {
            __builtin_trap();  // a refused text gives nothing
        }
        for (std::size_t i = 0; i < inForce.size() && !visuals.hasClouds; ++i)
        {
            if (visuals.clouds[i].height != inForce[i].height || visuals.clouds[i].speed != inForce[i].speed)
            {
                __builtin_trap();  // without "clouds" the layers in force stay
            }
        }
    }
    return 0;
}
