#pragma once
#include <string>
#include <vector>

#include "engine/world/Scene.h"

class Actor;

namespace Kiv
{
// The scene's list of the tag without a copy; an empty list for a tag no actor carries.
inline const std::vector<Actor*>& TagList(const Scene& scene, const std::string& tag)
{
    static const std::vector<Actor*> none;
    const std::vector<Actor*>* list = scene.FindTagList(tag);
    return list != nullptr ? *list : none;
}
}  // namespace Kiv
