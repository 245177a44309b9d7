/*
 * Finds the topmost node under a point. HitTest walks the flat node list in drawing order with a
 * stack of open ancestors, carries the point into each candidate's own coordinates and lets
 * Contains test it against the node's shape. Contains uses the same path, text offset and image
 * size rules as painting.
 */
#include <pango/pangocairo.h>

#include <array>

#include "platform/vui/ArtboardContent.h"
#include "platform/vui/File.h"
#include "platform/vui/ImageAsset.h"
#include "platform/vui/Limits.h"

namespace Kiv::Vui
{
// Tests a point given in the node's own coordinates, with the transform already undone. Points on
// the edge of a box count as inside.
bool ArtboardContent::Contains(std::size_t node, double x, double y)
{
    const NodeDefinition& definition = this->definition.nodes[node];
    const NodeAttributes& a = nodes[node].attributes;
    switch (definition.type)
    {
        case NodeType::Rectangle:
            return x >= 0.0 && y >= 0.0 && x <= a.width && y <= a.height;
        case NodeType::Ellipse:
        {
            if (a.width <= 0.0f || a.height <= 0.0f)
            {
                return false;
            }
            // Scales the ellipse to a unit circle; the test above keeps the divisors from being
            // zero. At 100 by 50, the point (85, 25) gives 0.7 and 0, sum 0.49, inside; (10, 5)
            // gives -0.8 twice, sum 1.28, outside.
            const double dx = (x - a.width * 0.5) / (a.width * 0.5);
            const double dy = (y - a.height * 0.5) / (a.height * 0.5);
            return dx * dx + dy * dy <= 1.0;
        }
        case NodeType::Path:
        {
            cairo_t* cr = Scratch();
            // The scratch context is shared by all path nodes, so a path left in it would add to
            // this one's area.
            cairo_new_path(cr);
            AddShapePath(cr, node);
            const bool inside = cairo_in_fill(cr, x, y) != 0;
            cairo_new_path(cr);
            return inside;
        }
        case NodeType::Text:
        {
            if (a.text.empty())
            {
                return false;
            }
            PangoLayout* layout = Layout(node);
            PangoRectangle logical;
            pango_layout_get_extents(layout, nullptr, &logical);
            // The logical box is used, so gaps between and inside letters are hit too.
            const double left = TextOffset(node, layout) + static_cast<double>(logical.x) / PANGO_SCALE;
            const double top = static_cast<double>(logical.y) / PANGO_SCALE;
            return x >= left && y >= top && x <= left + static_cast<double>(logical.width) / PANGO_SCALE &&
                   y <= top + static_cast<double>(logical.height) / PANGO_SCALE;
        }
        case NodeType::Image:
        {
            const ImageAsset* image = file->Image(a.image);
            if (image == nullptr)
            {
                return false;
            }
            const double w = a.width > 0.0f ? a.width : image->Width();
            const double h = a.height > 0.0f ? a.height : image->Height();
            return x >= 0.0 && y >= 0.0 && x <= w && y <= h;
        }
        case NodeType::Group:
            break;
    }
    return false;
}

std::int32_t ArtboardContent::HitTest(float x, float y)
{
    if (definition.clip && (x < 0.0f || y < 0.0f || x > definition.width || y > definition.height))
    {
        return -1;
    }
    std::array<Frame, Limits::MaxNodeDepth + 1> stack;
    std::size_t depth = 0;
    std::int32_t hit = -1;
    const std::size_t count = nodes.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        // An entry's end is the first index past its subtree; reaching it means the node is no
        // longer an ancestor, leaving the parent on top.
        while (depth > 0 && stack[depth - 1].end <= i)
        {
            --depth;
        }
        const NodeDefinition& definition = this->definition.nodes[i];
        const NodeAttributes& a = nodes[i].attributes;
        if (!a.visible || !definition.hitTest)
        {
            // Jumps over the whole subtree: with subtreeEnd 7, i becomes 6 and the loop's
            // increment moves on to 7.
            i = definition.subtreeEnd - 1;
            continue;
        }
        const Transform2D world =
            depth > 0 ? stack[depth - 1].world.After(LocalTransform(i)) : LocalTransform(i);
        // A node scaled to zero covers no area, and its transform has no inverse to carry the
        // point back with.
        if (definition.type != NodeType::Group && world.IsInvertible())
        {
            double lx = x;
            double ly = y;
            world.Inverse().Apply(lx, ly);
            if (Contains(i, lx, ly))
            {
                hit = static_cast<std::int32_t>(i);  // later nodes draw on top
            }
        }
        if (definition.subtreeEnd > i + 1 && depth < stack.size())
        {
            stack[depth++] = Frame{definition.subtreeEnd, world, 1.0f};
        }
    }
    return hit;
}
}  // namespace Kiv::Vui
