/*
 * Numbers tags by growing a map and a list together, so that names[i] is the name whose number is
 * i.
 */
#include "engine/world/TagRegistry.h"

namespace Kiv
{
TagRegistry& TagRegistry::Get()
{
    static TagRegistry registry;  // thread-safe first use
    return registry;
}

std::uint32_t TagRegistry::Register(const std::string& name)
{
    // The next free number is the count of names so far; a name already present keeps its old
    // number.
    const auto [it, inserted] = indices.try_emplace(name, static_cast<std::uint32_t>(names.size()));
    if (inserted)
    {
        names.push_back(name);
    }
    return it->second;
}

std::uint32_t TagRegistry::Find(const std::string& name) const
{
    const auto it = indices.find(name);
    return it == indices.end() ? NotFound : it->second;
}
}  // namespace Kiv
