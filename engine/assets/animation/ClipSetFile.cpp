/*
 * Turns a clip-set JSON document into a list of ClipSetEntry values. ParseClipSet parses text and
 * hands the root to ReadClipSet, which walks "Animations" and lets ReadOverrides and
 * ReadFrameEvents fill the optional parts of each entry. Unusable items are skipped one by one, so
 * a bad item does not fail the file.
 */
#include "engine/assets/animation/ClipSetFile.h"

#include <cmath>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/animation/AnimationJson.h"

namespace
{
using rapidjson::Value;
namespace Json = Kiv::AnimationJson;

// Each override has its own Has flag, because the stored number alone cannot tell "not given" from
// a given value: a "StartingFrame" of 0 still sets HasStartingFrame.
void ReadOverrides(const Value& entry, ClipSetEntry& out)
{
    const Value* overrides = Json::FindObject(entry, "Overrides");
    if (overrides == nullptr)
    {
        return;
    }
    AnimationOverrides& o = out.Overrides;
    // A speed that is not above 0 would run the clip backwards or never step it: it counts as not given.
    if (const std::optional<float> speed = Json::ReadFloat(*overrides, "AnimationSpeed");
        speed && *speed > 0.0f && std::isfinite(*speed))
    {
        o.HasAnimationSpeed = true;
        o.AnimationSpeed = *speed;
    }
    if (const std::optional<std::uint32_t> first = Json::ReadUint(*overrides, "StartingFrame"))
    {
        o.HasStartingFrame = true;
        o.StartingFrame = *first;
    }
    if (const std::optional<std::uint32_t> last = Json::ReadUint(*overrides, "EndingFrame"))
    {
        o.HasEndingFrame = true;
        o.EndingFrame = *last;
    }
    // Derived from what was accepted, not from the object being present: an "Overrides" holding
    // only an "AnimationSpeed" of 0 leaves this false.
    out.HasOverrides = o.HasAnimationSpeed || o.HasStartingFrame || o.HasEndingFrame;
}

// No "FrameEvents" array gives nullopt, while an array that is empty or has no usable item gives
// an empty list, so callers can tell the two apart.
std::optional<std::vector<FrameEvent>> ReadFrameEvents(const Value& entry)
{
    const Value* events = Json::FindArray(entry, "FrameEvents");
    if (events == nullptr)
    {
        return std::nullopt;
    }
    std::vector<FrameEvent> kept;
    for (const Value& item : events->GetArray())
    {
        std::optional<std::string> name = Json::ReadString(item, "Name");
        const std::optional<std::uint32_t> frame = Json::ReadUint(item, "FrameIndex");
        if (name && frame)
        {
            kept.push_back(FrameEvent{*frame, std::move(*name)});
        }
    }
    return kept;
}
}  // namespace

bool ReadClipSet(const Value& root, std::vector<ClipSetEntry>& entries)
{
    // Cleared before any check, so a false result never leaves entries of an earlier read behind.
    entries.clear();
    const Value* animations = Json::FindArray(root, "Animations");
    if (animations == nullptr || animations->Empty())
    {
        return false;
    }
    for (const Value& item : animations->GetArray())
    {
        std::optional<std::string> name = Json::ReadString(item, "Name");
        std::optional<std::string> path = Json::ReadString(item, "Path");
        if (!name || !path || path->empty())
        {
            continue;
        }
        ClipSetEntry entry;
        entry.Name = std::move(*name);
        entry.Path = std::move(*path);
        ReadOverrides(item, entry);
        entry.IsLooping = Json::ReadBool(item, "IsLooping");
        entry.CancelThresholdFrame = Json::ReadUint(item, "CancelThresholdFrame");
        entry.LoopStartFrame = Json::ReadUint(item, "LoopStartFrame");
        entry.FrameEvents = ReadFrameEvents(item);
        entries.push_back(std::move(entry));
    }
    // True even when every item was skipped; callers must expect an empty list here.
    return true;
}

bool ParseClipSet(std::string_view text, std::vector<ClipSetEntry>& entries)
{
    rapidjson::Document document;
    if (!ParseJsonText(text, document))
    {
        // ReadClipSet is not reached on this path, so its clearing has to be done here.
        entries.clear();
        return false;
    }
    return ReadClipSet(document, entries);
}
