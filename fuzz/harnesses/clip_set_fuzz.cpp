// Clip-set files. Every entry kept has a text name and a non-empty path, and a speed override it took is
// above zero and finite (a clip must never run backwards or stand still).
// Seeds: Animations/AnimatorJSONs/*/*_Clips.json
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/assets/animation/ClipSetFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<ClipSetEntry> entries;
    const bool read = ParseClipSet(std::string_view(reinterpret_cast<const char*>(data), size), entries);
    if (!read && !entries.empty())
    {
        __builtin_trap();  // a failed read leaves no entries behind
    }
    for (const ClipSetEntry& entry : entries)
    {
        const AnimationOverrides& o = entry.Overrides;
        if (entry.Path.empty() ||
            (o.HasAnimationSpeed && !(o.AnimationSpeed > 0.0f && std::isfinite(o.AnimationSpeed))))
        {
            __builtin_trap();
        }
    }
    return 0;
}
