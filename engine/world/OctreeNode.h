#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math/Frustum.h"
#include "engine/core/math/Vector3.h"
#include "engine/world/GridObject3D.h"

class Actor;

// One box of the octree with the objects that fit strictly inside it and none of its children.
class Node
{
public:
    static constexpr std::uint16_t MaxDepth = 4;
    static constexpr std::size_t SplitThreshold = 4;

    Node(const CommonUtilities::Vector3<float>& center, const CommonUtilities::Vector3<float>& size,
         std::uint16_t depth);

    // True when this node or one of its descendants took the object.
    bool Insert(const std::shared_ptr<GridObject3D>& object);
    // Makes the eight children and hands them the objects that fit.
    void Subdivide();
    // Depth first, a node's own objects before its children's; a node outside the frustum stops the walk.
    void CollectVisible(const CommonUtilities::Frustum<float>& frustum, std::vector<Actor*>& out) const;

    std::vector<std::shared_ptr<GridObject3D>> objects;
    std::vector<std::unique_ptr<Node>> children;
    CommonUtilities::Vector3<float> center;
    CommonUtilities::Vector3<float> size;
    std::uint16_t depth;

private:
    bool Contains(const GridObject3D& object) const;
};
