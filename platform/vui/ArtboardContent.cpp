/*
 * Keeps the live attributes of an artboard's nodes beside their fixed definitions, and derives
 * from them the transforms and text layouts that painting and hit testing use. Each setter
 * compares first, stores a new value and then lets RaiseRevisionIfShown decide whether the change
 * reaches the picture. A text layout is built at first use; from then on the setters for text and
 * width update it in place. All layouts share one pango context, and path tests share one small
 * cairo context, both made on demand and released by the destructor.
 */
#include "platform/vui/ArtboardContent.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <numbers>

#include "platform/vui/File.h"

namespace Kiv::Vui
{
// The definition is held by reference and must outlive this object. ArtboardInstance passes one
// that belongs to the file, so holding the shared file keeps it alive.
ArtboardContent::ArtboardContent(std::shared_ptr<const File> file, const ArtboardDefinition& definition)
    : file(std::move(file)), definition(definition)
{
    // State and definition share one index: nodes[i] is the running state of definition.nodes[i],
    // and the count stays fixed from here on.
    nodes.resize(definition.nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        nodes[i].attributes = definition.nodes[i].initial;
    }
}

ArtboardContent::~ArtboardContent()
{
    for (NodeState& node : nodes)
    {
        if (node.layout != nullptr)
        {
            g_object_unref(node.layout);
        }
    }
    if (pangoContext != nullptr)
    {
        g_object_unref(pangoContext);
    }
    // Scratch makes the surface and the context together, so one test covers both. cairo_create
    // takes its own reference to the surface, hence the two releases.
    if (scratch != nullptr)
    {
        cairo_destroy(scratch);
        cairo_surface_destroy(scratchSurface);
    }
}

// Picks the field first and checks the value afterwards, so one comparison and one revision step
// serve all the numeric attributes. An attribute without a numeric field is ignored.
void ArtboardContent::SetNumber(std::size_t node, Attribute attribute, float value)
{
    NodeAttributes& a = nodes[node].attributes;
    float* target = nullptr;
    switch (attribute)
    {
        case Attribute::X:
            target = &a.x;
            break;
        case Attribute::Y:
            target = &a.y;
            break;
        case Attribute::Rotation:
            target = &a.rotation;
            break;
        case Attribute::ScaleX:
            target = &a.scaleX;
            break;
        case Attribute::ScaleY:
            target = &a.scaleY;
            break;
        case Attribute::Opacity:
            // Opacity is brought into 0 to 1 before the finite check below: 1.7 and infinity
            // become 1, and NaN becomes 0, so a NaN hides the node where the other attributes
            // would keep their old value.
            value = std::isnan(value) ? 0.0f : std::fmin(std::fmax(value, 0.0f), 1.0f);
            target = &a.opacity;
            break;
        case Attribute::Width:
            target = &a.width;
            break;
        case Attribute::Height:
            target = &a.height;
            break;
        case Attribute::Radius:
            target = &a.radius;
            break;
        case Attribute::StrokeWidth:
            target = &a.strokeWidth;
            break;
        default:
            return;
    }
    if (!std::isfinite(value))
    {
        return;  // a NaN or infinity from a binding would poison the transform
    }
    if (attribute == Attribute::Width || attribute == Attribute::Height || attribute == Attribute::Radius ||
        attribute == Attribute::StrokeWidth)
    {
        // Sizes stop at zero: a width of -5 is stored as 0, which means no wrapping for a text and
        // the natural width for an image.
        value = std::fmax(value, 0.0f);
    }
    if (*target != value)
    {
        *target = value;
        RaiseRevisionIfShown(node, attribute == Attribute::Opacity);
        if (attribute == Attribute::Width && nodes[node].layout != nullptr)
        {
            // A layout that already exists has to follow the width, or the text would keep
            // wrapping at the old one. One not made yet picks the width up in Layout.
            pango_layout_set_width(nodes[node].layout,
                                   value > 0.0f ? static_cast<int>(value * PANGO_SCALE) : -1);
        }
    }
}

void ArtboardContent::SetVisible(std::size_t node, bool visible)
{
    if (nodes[node].attributes.visible != visible)
    {
        nodes[node].attributes.visible = visible;
        // The new state is already stored, so a node that was just hidden now counts as hiding.
        // Passing true skips that test for the node itself; otherwise hiding it would leave the
        // revision unchanged and the old picture on screen.
        RaiseRevisionIfShown(node, true);
    }
}

void ArtboardContent::SetColor(std::size_t node, Attribute attribute, std::uint32_t argb)
{
    // Stroke selects the stroke colour; any other attribute writes the fill.
    std::uint32_t& target =
        attribute == Attribute::Stroke ? nodes[node].attributes.stroke : nodes[node].attributes.fill;
    if (target != argb)
    {
        target = argb;
        RaiseRevisionIfShown(node, false);
    }
}

void ArtboardContent::SetText(std::size_t node, std::string_view text)
{
    NodeState& state = nodes[node];
    if (state.attributes.text != text)
    {
        state.attributes.text.assign(text);
        RaiseRevisionIfShown(node, false);
        if (state.layout != nullptr)
        {
            pango_layout_set_text(state.layout, state.attributes.text.data(),
                                  static_cast<int>(state.attributes.text.size()));
        }
    }
}

void ArtboardContent::SetImage(std::size_t node, std::int32_t image)
{
    if (nodes[node].attributes.image != image)
    {
        nodes[node].attributes.image = image;
        RaiseRevisionIfShown(node, false);
    }
}

void ArtboardContent::RaiseRevisionIfShown(std::size_t node, bool ownVisibility)
{
    // Painting skips a node that is hidden or fully transparent together with its subtree, so a change
    // there leaves the picture as it was; showing the node later raises the revision and paints what it
    // holds by then. An animation running on a hidden page then costs no drawing and no upload.
    const auto hides = [](const NodeAttributes& a) { return !a.visible || a.opacity <= 0.0f; };
    if (!ownVisibility && hides(nodes[node].attributes))
    {
        return;
    }
    // One hiding ancestor is enough to keep the node off the picture, so the walk goes up to the
    // top level, where the parent index is negative.
    for (std::int32_t parent = definition.nodes[node].parent; parent >= 0;
         parent = definition.nodes[static_cast<std::size_t>(parent)].parent)
    {
        if (hides(nodes[static_cast<std::size_t>(parent)].attributes))
        {
            return;
        }
    }
    ++revision;
}

Transform2D ArtboardContent::LocalTransform(std::size_t node) const
{
    const NodeAttributes& a = nodes[node].attributes;
    // Without rotation the sine and cosine are not needed, and the off-diagonal terms are exactly
    // zero.
    if (a.rotation == 0.0f)
    {
        return {a.scaleX, 0.0, 0.0, a.scaleY, a.x, a.y};
    }
    // Degrees to radians. With rotation 90 and scales 2 and 1 the matrix is about {0, 2, -1, 0, x,
    // y}, so the local point (1, 0) lands at (x, y + 2).
    const double radians = static_cast<double>(a.rotation) * std::numbers::pi / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    // translate * rotate * scale
    return {c * a.scaleX, s * a.scaleX, -s * a.scaleY, c * a.scaleY, a.x, a.y};
}

Transform2D ArtboardContent::WorldTransform(std::size_t node) const
{
    Transform2D world = LocalTransform(node);
    for (std::int32_t parent = definition.nodes[node].parent; parent >= 0;
         parent = definition.nodes[static_cast<std::size_t>(parent)].parent)
    {
        // The transform gathered so far applies first and the parent's after it. A node at x 10 in
        // a parent at x 100 with scale 2 ends up at 100 + 2 * 10 = 120.
        world = LocalTransform(static_cast<std::size_t>(parent)).After(world);
    }
    return world;
}

// Returns the node's layout, which stays owned by this object. Font, size, weight and alignment
// come from the definition and are set once; text and width are attributes, so SetText and
// SetNumber must pass later changes on to an existing layout.
PangoLayout* ArtboardContent::Layout(std::size_t node)
{
    NodeState& state = nodes[node];
    if (state.layout != nullptr)
    {
        return state.layout;
    }
    if (pangoContext == nullptr)
    {
        pangoContext = pango_font_map_create_context(pango_cairo_font_map_get_default());
        // Unhinted outlines: a layout measures the same at every scale and position.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(pangoContext, options);
        cairo_font_options_destroy(options);
    }
    const NodeDefinition& definition = this->definition.nodes[node];
    state.layout = pango_layout_new(pangoContext);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, definition.font.c_str());
    // An absolute size is taken in the units being drawn in, not in points, so fontSize is a
    // length in artboard units.
    pango_font_description_set_absolute_size(font, static_cast<double>(definition.fontSize) * PANGO_SCALE);
    pango_font_description_set_weight(font, definition.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(state.layout, font);
    pango_font_description_free(font);
    // Lines break between words, and inside a word only when it does not fit on a line by itself.
    pango_layout_set_wrap(state.layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(state.layout, definition.align == TextAlign::Center  ? PANGO_ALIGN_CENTER
                                             : definition.align == TextAlign::Right ? PANGO_ALIGN_RIGHT
                                                                                    : PANGO_ALIGN_LEFT);
    const float width = state.attributes.width;
    // Pango measures in fractions of a unit, so a width of 120 becomes 120 * PANGO_SCALE; -1 turns
    // wrapping off.
    pango_layout_set_width(state.layout, width > 0.0f ? static_cast<int>(width * PANGO_SCALE) : -1);
    pango_layout_set_text(state.layout, state.attributes.text.data(),
                          static_cast<int>(state.attributes.text.size()));
    return state.layout;
}

// With a width set, pango aligns the lines inside it and no shift is needed. Without one the
// measured width decides: a text 40 units wide shifts by -20 when centred and by -40 when
// right-aligned. Contains and PaintNode both use this, so the hit box lies where the text is
// drawn.
double ArtboardContent::TextOffset(std::size_t node, PangoLayout* layout) const
{
    const TextAlign align = definition.nodes[node].align;
    if (nodes[node].attributes.width > 0.0f || align == TextAlign::Left)
    {
        return 0.0;
    }
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    const double width = static_cast<double>(logical.width) / PANGO_SCALE;
    return align == TextAlign::Center ? -width * 0.5 : -width;
}

// One pixel is enough, because the context only answers whether a point is inside a path, and
// cairo_in_fill takes no account of the surface's size.
cairo_t* ArtboardContent::Scratch()
{
    if (scratch == nullptr)
    {
        scratchSurface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
        scratch = cairo_create(scratchSurface);
    }
    return scratch;
}
}  // namespace Kiv::Vui
