/*
 * Sorts object boxes into nested nodes and collects the actors of nodes that a frustum touches.
 * Insert offers an object to the children first and keeps it here only when none takes it, so a
 * box goes to the deepest existing node that holds it. CollectVisible uses the nesting to drop a
 * whole branch with one test.
 */
#include "engine/world/OctreeNode.h"

#include "engine/world/IntersectsFrustum.h"

Node::Node(const CommonUtilities::Vector3<float>& center, const CommonUtilities::Vector3<float>& size,
           std::uint16_t depth)
    : center(center), size(size), depth(depth)
{
}

bool Node::Contains(const GridObject3D& object) const
{
    const auto nodeMin = center - size / 2.0f;
    const auto nodeMax = center + size / 2.0f;
    const auto objectMin = object.center - object.size / 2.0f;
    const auto objectMax = object.center + object.size / 2.0f;
    // Strict: a box touching a face of the node does not fit.
    return objectMin.x > nodeMin.x && objectMax.x < nodeMax.x && objectMin.y > nodeMin.y &&
           objectMax.y < nodeMax.y && objectMin.z > nodeMin.z && objectMax.z < nodeMax.z;
}

bool Node::Insert(const std::shared_ptr<GridObject3D>& object)
{
    // The split comes before the fit test, so offering a fifth object to a leaf holding four
    // triggers it even if that object ends up elsewhere. Nodes at depth 4 do not split and simply
    // grow.
    if (depth < MaxDepth && objects.size() >= SplitThreshold && children.empty())
    {
        Subdivide();
    }
    if (!children.empty())
    {
        for (const auto& child : children)
        {
            if (child->Insert(object))
            {
                return true;
            }
        }
    }
    if (!Contains(*object))
    {
        return false;
    }
    objects.push_back(object);
    return true;
}

void Node::Subdivide()
{
    children.clear();
    children.resize(8);
    const CommonUtilities::Vector3<float> half = size / 2.0f;
    const CommonUtilities::Vector3<float> quarter = size / 4.0f;
    for (std::size_t i = 0; i < 8; ++i)
    {
        // Bits 0, 1 and 2 of the index pick the side on x, y and z. For size 8 at the origin,
        // child 5 (binary 101) is centred at (2, -2, 2) with size 4.
        const CommonUtilities::Vector3<float> offset{(i & 1) ? quarter.x : -quarter.x,
                                                     (i & 2) ? quarter.y : -quarter.y,
                                                     (i & 4) ? quarter.z : -quarter.z};
        children[i] = std::make_unique<Node>(center + offset, half, static_cast<std::uint16_t>(depth + 1));
    }
    for (std::size_t i = 0; i < objects.size();)
    {
        bool moved = false;
        for (const auto& child : children)
        {
            if (child->Insert(objects[i]))
            {
                moved = true;
                break;
            }
        }
        if (moved)
        {
            // Erasing slides the next object into this slot, so the index stays put.
            objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else
        {
            ++i;
        }
    }
}

void Node::CollectVisible(const CommonUtilities::Frustum<float>& frustum, std::vector<Actor*>& out) const
{
    if (!IntersectsFrustum(frustum, BoxBounds{center - size / 2.0f, center + size / 2.0f}))
    {
        return;
    }
    for (const auto& object : objects)
    {
        if (object && object->actor)
        {
            out.push_back(object->actor);
        }
    }
    for (const auto& child : children)
    {
        if (child)
        {
            child->CollectVisible(frustum, out);
        }
    }
}
