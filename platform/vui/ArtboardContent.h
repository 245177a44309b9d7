#pragma once
// The changing state of one artboard instance: its nodes' current attributes and their text layouts. The
// renderer holds it by shared reference for the frame that drew it, so drawing never reaches a destroyed
// instance. Painting, text layout and hit testing run on the drawing thread (pango's font map is per
// thread); the state changes only while its scene advances or its bindings are applied.
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vui/FileModel.h"
#include "platform/vui/Transform2D.h"

using PangoContext = struct _PangoContext;
using PangoLayout = struct _PangoLayout;

namespace Kiv::Vui
{
class File;

class ArtboardContent
{
public:
    ArtboardContent(std::shared_ptr<const File> file, const ArtboardDefinition& definition);
    ~ArtboardContent();
    ArtboardContent(const ArtboardContent&) = delete;
    ArtboardContent& operator=(const ArtboardContent&) = delete;

    const File& GetFile() const { return *file; }
    const ArtboardDefinition& Definition() const { return definition; }
    std::size_t NodeCount() const { return nodes.size(); }
    const NodeAttributes& Attributes(std::size_t node) const { return nodes[node].attributes; }

    // Counts every change of what the artboard shows; equal revisions draw the same picture. A change to a
    // node that a hidden or fully transparent node (itself or an ancestor) keeps off the picture is not
    // counted.
    std::uint64_t Revision() const { return revision; }

    // Attribute writes; each one that changes a value the picture shows raises the revision.
    void SetNumber(std::size_t node, Attribute attribute, float value);
    void SetVisible(std::size_t node, bool visible);
    void SetColor(std::size_t node, Attribute attribute, std::uint32_t argb);
    void SetText(std::size_t node, std::string_view text);
    void SetImage(std::size_t node, std::int32_t image);

    // The node's transform within its parent, and within the artboard.
    Transform2D LocalTransform(std::size_t node) const;
    Transform2D WorldTransform(std::size_t node) const;

    // Paints the visible nodes with `base` mapping artboard units to the surface.
    void Paint(cairo_t* cr, const Transform2D& base);
    // The last-drawn (topmost) visible node that takes pointer events and contains the point (artboard
    // units), or -1. Groups are never hit themselves; a hit on a node is a hit on its ancestors.
    std::int32_t HitTest(float x, float y);

private:
    struct NodeState
    {
        NodeAttributes attributes;
        PangoLayout* layout = nullptr;  // text nodes, made at first use
    };
    struct Frame
    {
        std::uint32_t end;
        Transform2D world;
        float opacity;         // what the children's own opacity is multiplied by
        bool grouped = false;  // painting: the subtree is composited as one layer
        float groupOpacity = 1.0f;
    };

    // Raises the revision unless the node is off the picture: hidden by an ancestor, or by itself unless
    // the change is to its own visibility or opacity.
    void RaiseRevisionIfShown(std::size_t node, bool ownVisibility);
    PangoLayout* Layout(std::size_t node);
    // Horizontal offset of a text node without a width: its alignment is around the node's origin.
    double TextOffset(std::size_t node, PangoLayout* layout) const;
    void PaintNode(cairo_t* cr, std::size_t node, float opacity);
    void AddShapePath(cairo_t* cr, std::size_t node) const;
    bool Contains(std::size_t node, double x, double y);
    cairo_t* Scratch();

    std::shared_ptr<const File> file;
    const ArtboardDefinition& definition;
    std::vector<NodeState> nodes;
    std::uint64_t revision = 1;
    PangoContext* pangoContext = nullptr;
    cairo_surface_t* scratchSurface = nullptr;
    cairo_t* scratch = nullptr;
};
}  // namespace Kiv::Vui
