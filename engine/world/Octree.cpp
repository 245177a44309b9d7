/*
 * Owns the root node, created at depth 0, and answers each cull query by walking down from it.
 */
#include "engine/world/Octree.h"

Octree::Octree(const CommonUtilities::Vector3<float>& size, const CommonUtilities::Vector3<float>& center)
    : root(std::make_unique<Node>(center, size, 0))
{
}

std::vector<Actor*> Octree::GetCulledActors(const CommonUtilities::Frustum<float>& frustum) const
{
    std::vector<Actor*> result;
    root->CollectVisible(frustum, result);
    return result;
}
