/*
 * Draws an artboard's nodes through cairo and builds the shape paths that hit testing shares.
 * Paint walks the flat node list in order, keeps the open ancestors on a stack with their combined
 * transform and opacity, and hands each node without children to PaintNode. A translucent group is
 * drawn into a layer of its own, composited when the walk leaves its subtree. PaintNode expects
 * the matrix to be set already and leaves no path behind, since the next shape would otherwise be
 * joined to it.
 */
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "platform/vui/ArtboardContent.h"
#include "platform/vui/Color.h"
#include "platform/vui/File.h"
#include "platform/vui/ImageAsset.h"
#include "platform/vui/Limits.h"

namespace Kiv::Vui
{
namespace
{
// The opacity scales the colour's own alpha: alpha 128 at opacity 0.5 paints at about 0.25.
void SetSource(cairo_t* cr, std::uint32_t argb, float opacity)
{
    cairo_set_source_rgba(cr, ColorRed(argb) / 255.0, ColorGreen(argb) / 255.0, ColorBlue(argb) / 255.0,
                          ColorAlpha(argb) / 255.0 * opacity);
}

// Replaces the current matrix instead of adding to it. The transforms passed in already contain
// the base, so nodes need no save and restore between them.
void SetMatrix(cairo_t* cr, const Transform2D& t)
{
    const cairo_matrix_t matrix{t.xx, t.yx, t.xy, t.yy, t.x0, t.y0};
    cairo_set_matrix(cr, &matrix);
}
}  // namespace

// Appends the node's outline in its own coordinates to the current path. The caller clears the
// path before and after, and sets the matrix if the outline is to be drawn.
void ArtboardContent::AddShapePath(cairo_t* cr, std::size_t node) const
{
    const NodeDefinition& definition = this->definition.nodes[node];
    const NodeAttributes& a = nodes[node].attributes;
    switch (definition.type)
    {
        case NodeType::Rectangle:
        {
            const double w = a.width;
            const double h = a.height;
            // The radius is held to half the shorter side, so opposite corners cannot overlap: 100
            // by 40 with radius 30 gives 20, a shape with round ends.
            const double r = std::min({static_cast<double>(a.radius), w * 0.5, h * 0.5});
            if (r <= 0.0)
            {
                cairo_rectangle(cr, 0.0, 0.0, w, h);
                break;
            }
            constexpr double Quarter = std::numbers::pi * 0.5;
            // Starts afresh, so no line is drawn from an earlier point to the first arc. The arcs
            // run from the top right through the bottom right and bottom left to the top left, and
            // cairo joins them with the straight sides.
            cairo_new_sub_path(cr);
            cairo_arc(cr, w - r, r, r, -Quarter, 0.0);
            cairo_arc(cr, w - r, h - r, r, 0.0, Quarter);
            cairo_arc(cr, r, h - r, r, Quarter, 2.0 * Quarter);
            cairo_arc(cr, r, r, r, 2.0 * Quarter, 3.0 * Quarter);
            cairo_close_path(cr);
            break;
        }
        case NodeType::Ellipse:
        {
            if (a.width <= 0.0f || a.height <= 0.0f)
            {
                break;
            }
            cairo_matrix_t saved;
            cairo_get_matrix(cr, &saved);
            cairo_translate(cr, a.width * 0.5, a.height * 0.5);
            cairo_scale(cr, a.width * 0.5, a.height * 0.5);
            cairo_new_sub_path(cr);
            cairo_arc(cr, 0.0, 0.0, 1.0, 0.0, 2.0 * std::numbers::pi);
            cairo_close_path(cr);
            // The path keeps its elliptical form, but the matrix must be restored before stroking,
            // or the line would be thicker along the longer axis.
            cairo_set_matrix(cr, &saved);
            break;
        }
        case NodeType::Path:
            for (const PathCommand& command : definition.path)
            {
                const float* p = command.points;
                switch (command.op)
                {
                    case PathCommand::Op::MoveTo:
                        cairo_move_to(cr, p[0], p[1]);
                        break;
                    case PathCommand::Op::LineTo:
                        cairo_line_to(cr, p[0], p[1]);
                        break;
                    case PathCommand::Op::CurveTo:
                        cairo_curve_to(cr, p[0], p[1], p[2], p[3], p[4], p[5]);
                        break;
                    case PathCommand::Op::Close:
                        cairo_close_path(cr);
                        break;
                }
            }
            break;
        default:
            break;
    }
}

void ArtboardContent::PaintNode(cairo_t* cr, std::size_t node, float opacity)
{
    const NodeDefinition& definition = this->definition.nodes[node];
    const NodeAttributes& a = nodes[node].attributes;
    switch (definition.type)
    {
        case NodeType::Group:
            return;
        case NodeType::Text:
        {
            if (ColorAlpha(a.fill) == 0 || a.text.empty())
            {
                return;
            }
            // Layout has to come first, because it creates the pango context the next line uses.
            PangoLayout* layout = Layout(node);
            pango_cairo_update_context(cr, pangoContext);
            SetSource(cr, a.fill, opacity);
            // Pango draws from the current point, taken as the top left of the layout; the path is
            // cleared afterwards to drop that point.
            cairo_move_to(cr, TextOffset(node, layout), 0.0);
            pango_cairo_show_layout(cr, layout);
            cairo_new_path(cr);
            return;
        }
        case NodeType::Image:
        {
            const ImageAsset* image = file->Image(a.image);
            if (image == nullptr)
            {
                return;
            }
            const double w = a.width > 0.0f ? a.width : image->Width();
            const double h = a.height > 0.0f ? a.height : image->Height();
            // A clip can only be widened again by restoring, so the image is drawn inside a save
            // and restore pair.
            cairo_save(cr);
            cairo_rectangle(cr, 0.0, 0.0, w, h);
            cairo_clip(cr);
            // Each axis is scaled by itself: a 200 by 100 image with width 100 and no height is
            // drawn 100 by 100, halved across and unchanged down.
            cairo_scale(cr, w / image->Width(), h / image->Height());
            cairo_set_source_surface(cr, image->Surface(), 0.0, 0.0);
            cairo_paint_with_alpha(cr, opacity);
            cairo_restore(cr);
            return;
        }
        default:
            break;
    }
    const bool fill = ColorAlpha(a.fill) != 0;
    const bool stroke = ColorAlpha(a.stroke) != 0 && a.strokeWidth > 0.0f;
    if (!fill && !stroke)
    {
        return;
    }
    AddShapePath(cr, node);
    if (fill)
    {
        SetSource(cr, a.fill, opacity);
        // The path is preserved so that the stroke can use it too. The stroke comes second and is
        // centred on the outline, so its inner half covers the edge of the fill.
        cairo_fill_preserve(cr);
    }
    if (stroke)
    {
        SetSource(cr, a.stroke, opacity);
        cairo_set_line_width(cr, a.strokeWidth);
        cairo_stroke_preserve(cr);
    }
    cairo_new_path(cr);
}

void ArtboardContent::Paint(cairo_t* cr, const Transform2D& base)
{
    // Cairo goes into an error state on a matrix without an inverse and then draws nothing more,
    // so such a base is refused before the context is touched.
    if (!base.IsInvertible())
    {
        return;
    }
    cairo_save(cr);
    if (definition.clip)
    {
        // The clip is fixed on the surface once set, so the matrix changes for each node do not
        // move it.
        SetMatrix(cr, base);
        cairo_rectangle(cr, 0.0, 0.0, definition.width, definition.height);
        cairo_clip(cr);
    }
    // Parents come before their children; the stack holds the open ancestors (bounded by the nesting limit).
    // A translucent group is painted as one layer, so its overlapping children do not show through each
    // other.
    std::array<Frame, Limits::MaxNodeDepth + 1> stack;
    std::size_t depth = 0;
    // Leaves the innermost ancestor. Frames close in the reverse of the order they opened, which
    // pairs each pop with its own push.
    const auto close = [&]()
    {
        const Frame& frame = stack[--depth];
        if (frame.grouped)
        {
            cairo_pop_group_to_source(cr);
            cairo_identity_matrix(cr);
            cairo_paint_with_alpha(cr, frame.groupOpacity);
        }
    };
    const std::size_t count = nodes.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        // Closing before the next node is drawn puts a finished layer beneath the nodes that
        // follow it.
        while (depth > 0 && stack[depth - 1].end <= i)
        {
            close();
        }
        const NodeDefinition& definition = this->definition.nodes[i];
        const NodeAttributes& a = nodes[i].attributes;
        const Transform2D& parentWorld = depth > 0 ? stack[depth - 1].world : base;
        const float parentOpacity = depth > 0 ? stack[depth - 1].opacity : 1.0f;
        if (!a.visible || a.opacity <= 0.0f || parentOpacity <= 0.0f)
        {
            i = definition.subtreeEnd - 1;  // the whole subtree is hidden
            continue;
        }
        const Transform2D world = parentWorld.After(LocalTransform(i));
        if (definition.subtreeEnd > i + 1)
        {
            if (depth < stack.size())
            {
                const bool grouped = a.opacity < 1.0f;
                if (grouped)
                {
                    cairo_push_group(cr);
                }
                // A grouped frame passes on the parent's opacity without its own, which is applied
                // once to the finished layer. A child at 0.8 in a group at 0.5 is painted at 0.8,
                // and the layer at 0.5 brings it to 0.4.
                stack[depth++] =
                    Frame{definition.subtreeEnd, world, grouped ? parentOpacity : parentOpacity * a.opacity,
                          grouped, a.opacity};
            }
            continue;  // only groups have children, and groups draw nothing themselves
        }
        // A node scaled to zero would put cairo into its error state and stop everything after it,
        // so it is left out.
        if (world.IsInvertible())
        {
            SetMatrix(cr, world);
            PaintNode(cr, i, parentOpacity * a.opacity);
        }
    }
    // Groups that reach to the last node are still open. Their layers must be popped before the
    // restore below, because a pushed group nests inside the save made at the start.
    while (depth > 0)
    {
        close();
    }
    cairo_restore(cr);
}
}  // namespace Kiv::Vui
