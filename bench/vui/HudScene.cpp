/*
 * Builds a fixed 800 x 450 game HUD as a list of named groups of shapes and writes such a list out
 * as a JSON interface file. Small helpers fill in one shape each, MakeHud arranges them into
 * groups, and MakeInterfaceFile walks the groups in order and adds data bindings and, on request,
 * a looping animation. The bindings and the animation find their targets by name, so "scrapCount",
 * "scrapBar" and "spinner" must be spelled the same in the scene and in the file text.
 */
#include "HudScene.h"

#include <cmath>
#include <cstdio>

namespace HudBench
{
namespace
{
// The other helpers start from this one and change the kind. Colours are 0xAARRGGBB, and a stroke
// of 0 means no outline: the writer then leaves out both stroke attributes.
Shape Rect(float x, float y, float w, float h, float r, std::uint32_t fill, std::uint32_t stroke = 0)
{
    Shape s;
    s.kind = Shape::Kind::Rect;
    s.x = x;
    s.y = y;
    s.width = w;
    s.height = h;
    s.radius = r;
    s.fill = fill;
    s.stroke = stroke;
    s.strokeWidth = stroke != 0 ? 2.0f : 1.0f;
    return s;
}

Shape Ellipse(float x, float y, float w, float h, std::uint32_t fill)
{
    Shape s = Rect(x, y, w, h, 0.0f, fill);
    s.kind = Shape::Kind::Ellipse;
    return s;
}

Shape Path(float x, float y, const char* data, std::uint32_t fill)
{
    Shape s = Rect(x, y, 0.0f, 0.0f, 0.0f, fill);
    s.kind = Shape::Kind::Path;
    s.path = data;
    return s;
}

Shape Text(float x, float y, const char* text, float size, std::uint32_t fill, bool bold = false)
{
    Shape s = Rect(x, y, 0.0f, 0.0f, 0.0f, fill);
    s.kind = Shape::Kind::Text;
    s.text = text;
    s.size = size;
    s.bold = bold;
    return s;
}

// With `bound` false the two changing shapes keep empty names, so the file holds just one
// "scrapCount" and one "scrapBar" for the bindings to find.
Group CounterPanel(const char* name, float x, const char* label, bool bound)
{
    Group g{name, x, 16.0f, 0.0f, {}};
    g.shapes.push_back(Rect(0, 0, 260, 70, 12, 0xA0000000u, 0x40FFFFFFu));
    g.shapes.push_back(Ellipse(12, 12, 28, 28, 0xFFF29A2Eu));
    g.shapes.push_back(Text(50, 10, label, 12, 0xC0FFFFFFu, true));
    Shape count = Text(50, 26, "12 / 40", 18, 0xFFFFFFFFu, true);
    count.name = bound ? "scrapCount" : "";
    g.shapes.push_back(count);
    g.shapes.push_back(Rect(12, 52, BarWidth, 8, 4, 0x30FFFFFFu));
    // The fill covers the track from its left edge. 30 % of the width agrees with "12 / 40" and
    // with the file's initial "progress" of 0.3.
    Shape bar = Rect(12, 52, BarWidth * 0.3f, 8, 4, 0xFFF29A2Eu);
    bar.name = bound ? "scrapBar" : "";
    g.shapes.push_back(bar);
    return g;
}
}  // namespace

std::vector<Group> MakeHud()
{
    std::vector<Group> hud;
    hud.push_back(CounterPanel("scrapPanel", 16, "SCRAP", true));
    hud.push_back(CounterPanel("crewPanel", 524, "CREW", false));
    for (int i = 0; i < 10; ++i)
    {
        // Slots are 40 wide at a pitch of 46, which leaves gaps of 6; the last one spans x = 584
        // to 624.
        Group slot{"slot" + std::to_string(i), 170.0f + 46.0f * static_cast<float>(i), 396.0f, 0.0f, {}};
        slot.shapes.push_back(Rect(0, 0, 40, 40, 8, 0xB0101828u, 0x60FFFFFFu));
        slot.shapes.push_back(Path(8, 8, "M12 0 L24 12 L12 24 L0 12 Z", 0xFF66C2FFu));
        // Room for the single digit and its terminator: slots 0 to 8 show 1 to 9 and slot 9 shows
        // 0. The shape copies the text into its own string, so the buffer may go out of scope.
        char key[4];
        std::snprintf(key, sizeof(key), "%d", (i + 1) % 10);
        slot.shapes.push_back(Text(30, 26, key, 10, 0xFFFFFFFFu, true));
        hud.push_back(std::move(slot));
    }
    Group map{"minimap", 660, 100, 0, {}};
    map.shapes.push_back(Ellipse(0, 0, 120, 120, 0x90000000u));
    for (int i = 0; i < 100; ++i)
    {
        // 37 and 61 share no factor with 100, so the 100 dots take 100 different x and 100
        // different y values from 8 to 107, the same on every run. Dot 3 lands at (19, 91). Every
        // seventh dot from 0 on is red, 15 in total.
        const float fx = static_cast<float>((i * 37) % 100) * 1.0f + 8.0f;
        const float fy = static_cast<float>((i * 61) % 100) * 1.0f + 8.0f;
        map.shapes.push_back(Ellipse(fx, fy, 4, 4, i % 7 == 0 ? 0xFFFF5050u : 0xC0FFFFFFu));
    }
    hud.push_back(std::move(map));
    Group hearts{"hearts", 16, 96, 0, {}};
    for (int i = 0; i < 5; ++i)
    {
        hearts.shapes.push_back(
            Path(static_cast<float>(i) * 26.0f, 0,
                 "M10 18 C0 10 0 2 6 2 C8 2 10 4 10 6 C10 4 12 2 14 2 C20 2 20 10 10 18 Z",
                 i < 4 ? 0xFFFF4060u : 0x50FFFFFFu));
    }
    hud.push_back(std::move(hearts));
    Group dialogue{"dialogue", 150, 290, 0, {}};
    dialogue.shapes.push_back(Rect(0, 0, 500, 90, 14, 0xC0000000u, 0x80F29A2Eu));
    dialogue.shapes.push_back(Text(16, 10, "Crewmate", 14, 0xFFF29A2Eu, true));
    Shape line = Text(
        16, 32, "The ship's engine is still warm. Bring me the scrap you found and we can fly before dark.",
        13, 0xFFFFFFFFu);
    // The panel's width of 500 less the left inset of 16 on both sides.
    line.wrapWidth = 468;
    dialogue.shapes.push_back(line);
    hud.push_back(std::move(dialogue));
    // The origin is the middle of the 800 x 450 artboard. Each arm runs from 4 to 12 units away
    // from it, leaving the centre open.
    Group cross{"crosshair", 400, 225, 0, {}};
    cross.shapes.push_back(Rect(-12, -1, 8, 2, 0, 0xE0FFFFFFu));
    cross.shapes.push_back(Rect(4, -1, 8, 2, 0, 0xE0FFFFFFu));
    cross.shapes.push_back(Rect(-1, -12, 2, 8, 0, 0xE0FFFFFFu));
    cross.shapes.push_back(Rect(-1, 4, 2, 8, 0, 0xE0FFFFFFu));
    hud.push_back(std::move(cross));
    Group spinner{"spinner", 760, 410, 0, {}};
    for (int i = 0; i < 8; ++i)
    {
        // Spokes as rotated rectangles would need nested groups; dots around a circle keep it flat.
        const float angle = static_cast<float>(i) * 0.785398f;
        // Subtracting 3, half the dot size, centres each dot on a circle of radius 14 around the
        // group's origin, so rotating the group spins it in place. The shift lowers only the top
        // four bits of alpha: dot 0 has 0xFF, dot 7 has 0x8F.
        spinner.shapes.push_back(Ellipse(14.0f * std::cos(angle) - 3.0f, 14.0f * std::sin(angle) - 3.0f, 6, 6,
                                         0xFFFFFFFFu - (static_cast<std::uint32_t>(i) << 28)));
    }
    hud.push_back(std::move(spinner));
    Group notes{"notes", 16, 140, 0, {}};
    const char* messages[] = {"Checkpoint reached", "Scrap +1", "Glide unlocked", "Crewmate found"};
    // The bound must match the number of messages. Rows are 22 high at a pitch of 26.
    for (int i = 0; i < 4; ++i)
    {
        notes.shapes.push_back(Rect(0, static_cast<float>(i) * 26.0f, 150, 22, 6, 0x80000000u));
        notes.shapes.push_back(Text(8, static_cast<float>(i) * 26.0f + 4.0f, messages[i], 11, 0xFFFFFFFFu));
    }
    hud.push_back(std::move(notes));
    Group title{"title", 400, 60, 0, {}};
    Shape level = Text(0, 0, "THE HUB", 22, 0xFFFFFFFFu, true);
    level.centred = true;
    title.shapes.push_back(level);
    hud.push_back(std::move(title));
    return hud;
}

std::size_t NodeCount(const std::vector<Group>& hud)
{
    std::size_t count = 0;
    for (const Group& g : hud)
    {
        // A group counts as a node besides its shapes; the HUD from MakeHud gives 191.
        count += 1 + g.shapes.size();
    }
    return count;
}

namespace
{
// Moves alpha from the front to the back, giving #rrggbbaa: 0xFFF29A2E becomes "#f29a2eff".
std::string Colour(std::uint32_t argb)
{
    char text[16];
    std::snprintf(text, sizeof(text), "#%02x%02x%02x%02x", (argb >> 16) & 0xFF, (argb >> 8) & 0xFF,
                  argb & 0xFF, argb >> 24);
    return text;
}

// "%g" keeps six significant digits and drops trailing zeros, so 16.0f becomes "16". The value
// must be finite, since JSON has no infinity or NaN.
std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}
}  // namespace

// Names, texts and path data are inserted without escaping, so they must not contain double quotes
// or backslashes.
std::string MakeInterfaceFile(const std::vector<Group>& hud, bool animated)
{
    std::string nodes;
    for (const Group& g : hud)
    {
        nodes += nodes.empty() ? "" : ",";
        nodes += R"({"type": "group", "name": ")" + g.name + R"(", "x": )" + Number(g.x) + R"(, "y": )" +
                 Number(g.y) + R"(, "children": [)";
        // `nodes` already holds the group's header here, so the test for an empty string used
        // between groups cannot tell whether a comma is due.
        bool first = true;
        for (const Shape& s : g.shapes)
        {
            nodes += first ? "{" : ",{";
            first = false;
            if (!s.name.empty())
            {
                nodes += R"("name": ")" + s.name + R"(", )";
            }
            nodes += R"("x": )" + Number(s.x) + R"(, "y": )" + Number(s.y) + R"(, "fill": ")" +
                     Colour(s.fill) + "\"";
            // Each case leaves the object open, so that the stroke can still be added before the
            // closing brace.
            switch (s.kind)
            {
                case Shape::Kind::Rect:
                    nodes += R"(, "type": "rect", "width": )" + Number(s.width) + R"(, "height": )" +
                             Number(s.height) + R"(, "radius": )" + Number(s.radius);
                    break;
                case Shape::Kind::Ellipse:
                    nodes += R"(, "type": "ellipse", "width": )" + Number(s.width) + R"(, "height": )" +
                             Number(s.height);
                    break;
                case Shape::Kind::Path:
                    nodes += R"(, "type": "path", "data": ")" + s.path + "\"";
                    break;
                case Shape::Kind::Text:
                    nodes += R"(, "type": "text", "text": ")" + s.text + R"(", "size": )" + Number(s.size) +
                             R"(, "bold": )" + (s.bold ? "true" : "false") + R"(, "align": ")" +
                             (s.centred ? "center" : "left") + R"(", "width": )" + Number(s.wrapWidth);
                    break;
            }
            if (s.stroke != 0 && s.kind != Shape::Kind::Text)
            {
                nodes +=
                    R"(, "stroke": ")" + Colour(s.stroke) + R"(", "strokeWidth": )" + Number(s.strokeWidth);
            }
            nodes += "}";
        }
        nodes += "]}";
    }
    // The text stops inside the artboard object, after its bindings, so that the timelines can
    // follow as another member. The initial values reproduce the scene as built: 12 with the
    // suffix gives "12 / 40", and 0.3 scaled by BarWidth gives the bar's width.
    std::string file = R"({"format": "vui", "version": 1,
      "viewModels": [{"name": "Hud", "properties": [{"name": "scrap", "kind": "number", "value": 12},
                                                    {"name": "progress", "kind": "number", "value": 0.3}]}],
      "artboards": [{"name": "Hud", "width": 800, "height": 450, "viewModel": "Hud", "nodes": [)" +
                       nodes + R"(],
        "bindings": [{"node": "scrapCount", "attribute": "text", "property": "scrap", "suffix": " / 40"},
                     {"node": "scrapBar", "attribute": "width", "property": "progress", "scale": )" +
                       Number(BarWidth) + "}]";
    if (animated)
    {
        // 0 and 360 degrees look the same, so the loop restarts without a jump. The nodes do not
        // depend on `animated`.
        file += R"(, "timelines": [{"name": "spin", "duration": )" + Number(SpinnerSeconds) +
                R"(, "loop": true, "autoplay": true, "tracks": [{"node": "spinner", "attribute": "rotation",
                  "keys": [{"time": 0, "value": 0}, {"time": )" +
                Number(SpinnerSeconds) + R"(, "value": 360}]}]}])";
    }
    // Closes the artboard, the list of artboards and the root object.
    return file + "}]}";
}
}  // namespace HudBench
