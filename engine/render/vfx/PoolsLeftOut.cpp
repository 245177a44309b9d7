/*
 * Keeps a running tally of the pools and actors a configuration loses and words it as one phrase
 * for a log line. Add counts each entry, and Describe builds up to three parts and joins them with
 * commas and a final "and".
 */
#include "engine/render/vfx/PoolsLeftOut.h"

namespace Kiv
{
void PoolsLeftOut::Add(const std::string& name, bool wholePool, std::int64_t actors)
{
    if (!wholePool)
    {
        cutActors += actors;
        return;
    }
    if (names.size() < NamedPools)
    {
        names.push_back(name.size() <= MaxNameLength ? name : name.substr(0, MaxNameLength) + "...");
    }
    ++pools;
}

std::string PoolsLeftOut::Describe(bool malformedEntries) const
{
    std::vector<std::string> parts;
    if (malformedEntries)
    {
        parts.emplace_back("those entries");
    }
    if (pools > 0)
    {
        std::string text = std::to_string(pools) + (pools == 1 ? " pool (" : " pools (");
        for (std::size_t i = 0; i < names.size(); ++i)
        {
            // True only when no "more" tail follows, so "and" appears once: two pools give "A" and
            // "B", four give "A", "B", "C" and 1 more.
            const bool last = i + 1 == names.size() && pools == names.size();
            text += std::string(i == 0 ? "\"" : last ? " and \"" : ", \"") + names[i] + "\"";
        }
        text += pools > names.size() ? " and " + std::to_string(pools - names.size()) + " more)" : ")";
        parts.push_back(std::move(text));
    }
    if (cutActors > 0)
    {
        parts.push_back(std::to_string(cutActors) + " actors of the pools built");
    }
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        text += std::string(i == 0 ? "" : i + 1 < parts.size() ? ", " : " and ") + parts[i];
    }
    return text;
}
}  // namespace Kiv
