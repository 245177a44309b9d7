#pragma once
#include <string>

class Actor;

namespace Kiv
{
// Finds actors of the current scene by tag for code that reaches services by type. Holds no state.
class TagQueryService
{
public:
    // The first actor of the current scene's list for the tag; null when the list is empty or no scene is
    // provided.
    Actor* FindFirstActorWithTag(const std::string& tag) const;
};
}  // namespace Kiv
