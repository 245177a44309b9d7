#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

// One layer object of an animator file that has every required key. The joint is given by index when the
// file holds an integer "JointIndex", else by the name in "JointName".
struct AnimatorLayerRecord
{
    std::string Name;
    std::optional<std::int32_t> JointIndex;
    std::string JointName;
    std::string StateMachinePath;
    std::string AnimationsPath;
};

// What an animator file holds: Layers is absent when the root has no "Layers" array; Skipped counts the
// layer objects dropped for a missing or mistyped key.
struct AnimatorFile
{
    std::optional<std::vector<AnimatorLayerRecord>> Layers;
    std::size_t Skipped = 0;
};

AnimatorFile ReadAnimatorFile(const rapidjson::Value& root);
// The same on JSON text; text that does not parse gives no layers.
AnimatorFile ParseAnimatorFile(std::string_view text);
