#pragma once
#include <memory>
#include <vector>

#include "engine/core/math/Frustum.h"
#include "engine/world/OctreeNode.h"

// Boxes of the level's static meshes, for culling against the camera frustum.
class Octree
{
public:
    Octree(const CommonUtilities::Vector3<float>& size, const CommonUtilities::Vector3<float>& center);

    // The actors of every stored box whose nodes intersect the frustum; an actor stored in several boxes
    // comes once per box.
    std::vector<Actor*> GetCulledActors(const CommonUtilities::Frustum<float>& frustum) const;

    Node& GetRoot() { return *root; }
    const Node& GetRoot() const { return *root; }

private:
    std::unique_ptr<Node> root;
};
