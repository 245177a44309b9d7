#pragma once
// A HUD-sized interface described once: the benchmark turns it into an interface file for the runtime and
// draws the same shapes with cairo directly for the baseline.
#include <cstdint>
#include <string>
#include <vector>

namespace HudBench
{
struct Shape
{
    enum class Kind
    {
        Rect,
        Ellipse,
        Path,
        Text,
    };
    Kind kind = Kind::Rect;
    std::string name;  // bound or animated shapes only
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float radius = 0.0f;
    std::uint32_t fill = 0;
    std::uint32_t stroke = 0;
    float strokeWidth = 1.0f;
    std::string path;  // SVG path data
    std::string text;
    float size = 16.0f;
    bool bold = false;
    bool centred = false;
    float wrapWidth = 0.0f;
};

struct Group
{
    std::string name;
    float x = 0.0f;
    float y = 0.0f;
    float rotation = 0.0f;
    std::vector<Shape> shapes;
};

constexpr float ArtboardWidth = 800.0f;
constexpr float ArtboardHeight = 450.0f;
constexpr float BarWidth = 236.0f;
constexpr float SpinnerSeconds = 1.0f;

// The HUD: two counter panels with progress bars, ten ability slots, a minimap of dots, hearts, a dialogue
// box with wrapped text, a crosshair, a spinner and notifications; about 200 nodes, text included.
std::vector<Group> MakeHud();
std::size_t NodeCount(const std::vector<Group>& hud);

// The interface file: view model "Hud" with "scrap" (number, shown as "N / 40") and "progress" (the bar's
// fill, 0 to 1); the spinner turns on a looping timeline when `animated`.
std::string MakeInterfaceFile(const std::vector<Group>& hud, bool animated);
}  // namespace HudBench
