#pragma once
#include <string_view>

namespace Kiv::Vui
{
class ArtboardInstance;
}

// Where the interface's panels lie over the picture in play, as shares of the picture's width and height
// from its top left (the interface is stretched over the window, and so is the picture): the HUD's panel of
// scrap and crew and the dialogue's panel. The game reads them from its interface file once it is loaded and
// registers them as a service; what frames something for the player keeps it clear of them.
class InterfacePanels
{
public:
    // The interface file's nodes that draw the panels.
    static constexpr std::string_view HudNode = "hudPanel";
    static constexpr std::string_view DialogueNode = "dialoguePanel";

    // A rectangle of the picture; an empty one covers nothing.
    struct Rectangle
    {
        float left = 0.0f;
        float top = 0.0f;
        float right = 0.0f;
        float bottom = 0.0f;
        bool Empty() const { return !(right > left && bottom > top); }
    };

    // The panels as the artboard draws them: each node's shape (its width and height from its origin, and
    // the outer half of a stroke) through its own and its parents' transforms, over the artboard's size. A
    // node the artboard lacks, or an artboard without a size, leaves that rectangle empty.
    static InterfacePanels Of(const Kiv::Vui::ArtboardInstance& artboard);

    Rectangle hud;
    Rectangle dialogue;
};
