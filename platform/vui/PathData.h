#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Kiv::Vui
{
// One drawing command of a path in absolute coordinates. Quadratic curves are stored as cubic ones.
struct PathCommand
{
    enum class Op : unsigned char
    {
        MoveTo,
        LineTo,
        CurveTo,  // points: control 1, control 2, end
        Close,
    };
    Op op = Op::MoveTo;
    float points[6] = {0, 0, 0, 0, 0, 0};
};

// Parses SVG path data with the commands M, L, H, V, C, Q, Z in both absolute and relative (lower-case)
// forms, implicit repetitions included. False, with a message naming the offending character's offset,
// for anything else, for non-finite numbers and for more than maxCommands commands.
bool ParsePathData(std::string_view text, std::size_t maxCommands, std::vector<PathCommand>& out,
                   std::string& error);
}  // namespace Kiv::Vui
