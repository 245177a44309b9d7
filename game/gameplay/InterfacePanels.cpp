/*
 * Measures two named artboard nodes as rectangles in shares of the artboard's size. Each node is
 * looked up separately, so a missing one leaves the other intact.
 */
#include "game/gameplay/InterfacePanels.h"

#include <algorithm>

#include "platform/vui/ArtboardInstance.h"
#include "platform/vui/Transform2D.h"

namespace
{
InterfacePanels::Rectangle ShapeOf(const Kiv::Vui::ArtboardInstance& artboard, std::string_view name)
{
    const std::int32_t node = artboard.FindNode(name);
    // The negated comparisons also turn away NaN sizes, so the divisions below get a positive
    // divisor.
    if (node < 0 || !(artboard.Width() > 0.0f) || !(artboard.Height() > 0.0f))
    {
        return {};
    }
    const auto index = static_cast<std::size_t>(node);
    const Kiv::Vui::NodeAttributes& shape = artboard.NodeAt(index);
    // A stroke is drawn centred on the outline: its outer half reaches beyond the shape.
    const double rim = (shape.stroke >> 24) != 0 ? 0.5 * static_cast<double>(shape.strokeWidth) : 0.0;
    const Kiv::Vui::Transform2D toArtboard = artboard.NodeWorldTransform(index);
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    // Bit 0 of the corner picks the right side and bit 1 the bottom. All four corners are
    // transformed before taking the extremes, because a rotated shape's bounds can come from any
    // of them. A width of 100 with a visible stroke of 4 spans -2 to 102 before the transform.
    for (int corner = 0; corner < 4; ++corner)
    {
        double x = (corner & 1) != 0 ? static_cast<double>(shape.width) + rim : -rim;
        double y = (corner & 2) != 0 ? static_cast<double>(shape.height) + rim : -rim;
        toArtboard.Apply(x, y);
        left = corner == 0 ? x : std::min(left, x);
        right = corner == 0 ? x : std::max(right, x);
        top = corner == 0 ? y : std::min(top, y);
        bottom = corner == 0 ? y : std::max(bottom, y);
    }
    const double width = artboard.Width();
    const double height = artboard.Height();
    // An edge at 480 on a 1920 wide artboard becomes 0.25. Nothing is clamped, so a panel reaching
    // past the artboard gives shares below 0 or above 1.
    return {static_cast<float>(left / width), static_cast<float>(top / height),
            static_cast<float>(right / width), static_cast<float>(bottom / height)};
}
}  // namespace

InterfacePanels InterfacePanels::Of(const Kiv::Vui::ArtboardInstance& artboard)
{
    InterfacePanels panels;
    panels.hud = ShapeOf(artboard, HudNode);
    panels.dialogue = ShapeOf(artboard, DialogueNode);
    return panels;
}
