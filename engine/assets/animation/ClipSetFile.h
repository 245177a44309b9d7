#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

#include "engine/assets/AnimationOverrides.h"
#include "engine/render/FrameEvent.h"

// One entry of a clip-set file: the clip a state of that name plays, where it comes from, and the
// settings written into the (shared) clip. Settings absent from the file, or of another type, are left out.
struct ClipSetEntry
{
    std::string Name;
    std::string Path;  // an asset text, never empty
    AnimationOverrides Overrides;
    bool HasOverrides = false;  // at least one override was taken
    std::optional<bool> IsLooping;
    std::optional<std::uint32_t> CancelThresholdFrame;
    std::optional<std::uint32_t> LoopStartFrame;
    // The items with a text "Name" and an unsigned "FrameIndex", in file order; whether an index lies
    // inside the clip is decided once the clip is known.
    std::optional<std::vector<FrameEvent>> FrameEvents;
};

// The entries of a clip-set document in file order, keeping those with a text "Name" and a non-empty
// text "Path". False when "Animations" is missing, not an array or empty.
bool ReadClipSet(const rapidjson::Value& root, std::vector<ClipSetEntry>& entries);
// The same on JSON text; false also when the text does not parse.
bool ParseClipSet(std::string_view text, std::vector<ClipSetEntry>& entries);
