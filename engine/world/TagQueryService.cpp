/*
 * Forwards to the global lookup; the leading :: keeps the member from calling itself.
 */
#include "engine/world/TagQueryService.h"

#include "engine/world/Scene.h"

namespace Kiv
{
Actor* TagQueryService::FindFirstActorWithTag(const std::string& tag) const
{
    return ::FindFirstActorWithTag(tag);
}
}  // namespace Kiv
