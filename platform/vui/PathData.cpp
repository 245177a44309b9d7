/*
 * Translates path text into a list of absolute drawing commands. Run walks the text and picks the
 * command letter, Command takes its operands through Numbers and turns them into absolute points,
 * and Emit appends the result. They share the read position, the current point and the start of
 * the current subpath. Any failure writes its message and returns false up through all callers,
 * leaving the commands parsed so far in the output.
 */
#include "platform/vui/PathData.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace Kiv::Vui
{
namespace
{
class PathParser
{
public:
    PathParser(std::string_view text, std::size_t maxCommands, std::vector<PathCommand>& out)
        : text(text), maxCommands(maxCommands), out(out)
    {
    }

    bool Run(std::string& error)
    {
        char command = 0;
        SkipSeparators();
        while (position < text.size())
        {
            const char c = text[position];
            if (std::isalpha(static_cast<unsigned char>(c)) != 0)
            {
                command = c;
                ++position;
            }
            else if (command == 0 || command == 'Z' || command == 'z')
            {
                // Z reads no numbers, so repeating it would never advance the position and would
                // only pile up Close commands until the limit.
                return Failed(error, "expected a command");  // numbers before any command or after Z
            }
            // Otherwise the previous command repeats with new numbers; a move repeats as a line.
            if (!Command(command, error))
            {
                return false;
            }
            // The case of the letter is kept, so the repeats stay absolute or relative: "m1 1 2 2"
            // moves to (1,1) and draws a line to (3,3).
            if (command == 'M')
            {
                command = 'L';
            }
            else if (command == 'm')
            {
                command = 'l';
            }
            SkipSeparators();
        }
        return true;
    }

private:
    bool Command(char command, std::string& error)
    {
        const bool relative = std::islower(static_cast<unsigned char>(command)) != 0;
        // Copied before the current point changes, so all points of a relative curve are measured
        // from where the command began, not from each other.
        const float baseX = relative ? currentX : 0.0f;
        const float baseY = relative ? currentY : 0.0f;
        float n[6] = {0, 0, 0, 0, 0, 0};
        switch (std::toupper(static_cast<unsigned char>(command)))
        {
            case 'M':
                if (!Numbers(n, 2, error))
                {
                    return false;
                }
                // Remembered as the point to which a later Z returns.
                startX = currentX = baseX + n[0];
                startY = currentY = baseY + n[1];
                return Emit(PathCommand::Op::MoveTo, {currentX, currentY}, error);
            case 'L':
                if (!Numbers(n, 2, error))
                {
                    return false;
                }
                currentX = baseX + n[0];
                currentY = baseY + n[1];
                return Emit(PathCommand::Op::LineTo, {currentX, currentY}, error);
            case 'H':
                if (!Numbers(n, 1, error))
                {
                    return false;
                }
                currentX = baseX + n[0];
                return Emit(PathCommand::Op::LineTo, {currentX, currentY}, error);
            case 'V':
                if (!Numbers(n, 1, error))
                {
                    return false;
                }
                currentY = baseY + n[0];
                return Emit(PathCommand::Op::LineTo, {currentX, currentY}, error);
            case 'C':
                if (!Numbers(n, 6, error))
                {
                    return false;
                }
                currentX = baseX + n[4];
                currentY = baseY + n[5];
                return Emit(PathCommand::Op::CurveTo,
                            {baseX + n[0], baseY + n[1], baseX + n[2], baseY + n[3], currentX, currentY},
                            error);
            case 'Q':
            {
                if (!Numbers(n, 4, error))
                {
                    return false;
                }
                // The cubic curve that traces the quadratic one.
                const float qx = baseX + n[0];
                const float qy = baseY + n[1];
                const float ex = baseX + n[2];
                const float ey = baseY + n[3];
                // Each control point lies two thirds of the way from an end point to the quadratic
                // control point. From (0,0) with control (3,3) and end (6,0) they are (2,2) and
                // (4,2). This needs the old current point, so it is updated only afterwards.
                const float c1x = currentX + (qx - currentX) * (2.0f / 3.0f);
                const float c1y = currentY + (qy - currentY) * (2.0f / 3.0f);
                const float c2x = ex + (qx - ex) * (2.0f / 3.0f);
                const float c2y = ey + (qy - ey) * (2.0f / 3.0f);
                currentX = ex;
                currentY = ey;
                return Emit(PathCommand::Op::CurveTo, {c1x, c1y, c2x, c2y, ex, ey}, error);
            }
            case 'Z':
                // Later relative commands count from the start of the subpath: "m5 5h10zl1 0" ends
                // at (6,5).
                currentX = startX;
                currentY = startY;
                return Emit(PathCommand::Op::Close, {}, error);
            default:
                // Run has already stepped past the letter; going back makes the reported offset
                // point at it.
                --position;
                return Failed(error, std::string("unknown command '") + command + "'");
        }
    }

    bool Numbers(float* values, int count, std::string& error)
    {
        for (int i = 0; i < count; ++i)
        {
            // Separators are optional where the text is unambiguous: "10-5" reads as 10 and -5,
            // because from_chars stops at the minus sign.
            SkipSeparators();
            const char* begin = text.data() + position;
            const char* end = text.data() + text.size();
            if (begin < end && *begin == '+')
            {
                ++begin;  // from_chars takes no plus sign
            }
            double number = 0.0;
            const auto [next, status] = std::from_chars(begin, end, number);
            // from_chars also accepts "inf" and "nan", hence the finite test. The range is checked
            // on the double, before narrowing to float; exactly 1.0e6 still passes.
            if (status != std::errc() || !std::isfinite(number) || std::fabs(number) > 1.0e6)
            {
                return Failed(error, "expected a coordinate");
            }
            values[i] = static_cast<float>(number);
            // Moves only after a good number, so an error offset points at the start of the bad
            // one.
            position = static_cast<std::size_t>(next - text.data());
        }
        return true;
    }

    bool Emit(PathCommand::Op op, std::initializer_list<float> points, std::string& error)
    {
        if (out.size() >= maxCommands)
        {
            return Failed(error, "more than " + std::to_string(maxCommands) + " commands");
        }
        PathCommand command;
        command.op = op;
        std::size_t i = 0;
        // Callers pass none, two or six values, which fits the array of six; unused slots stay
        // zero.
        for (const float p : points)
        {
            command.points[i++] = p;
        }
        out.push_back(command);
        return true;
    }

    void SkipSeparators()
    {
        while (position < text.size() &&
               (std::isspace(static_cast<unsigned char>(text[position])) != 0 || text[position] == ','))
        {
            ++position;
        }
    }

    bool Failed(std::string& error, const std::string& message) const
    {
        error = message + " at offset " + std::to_string(position);
        return false;
    }

    std::string_view text;
    std::size_t maxCommands;
    std::vector<PathCommand>& out;
    std::size_t position = 0;
    float currentX = 0.0f;
    float currentY = 0.0f;
    float startX = 0.0f;
    float startY = 0.0f;
};
}  // namespace

bool ParsePathData(std::string_view text, std::size_t maxCommands, std::vector<PathCommand>& out,
                   std::string& error)
{
    // Old contents would otherwise count towards maxCommands.
    out.clear();
    return PathParser(text, maxCommands, out).Run(error);
}
}  // namespace Kiv::Vui
