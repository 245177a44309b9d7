#pragma once
#include <SDL_events.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Kiv
{
// Test runs only: input read from a file and handed to SDL's event queue at given frames, so that it takes
// the road a person's input takes (the engine polls it with everything else). One event a line, blank
// lines and lines starting with '#' ignored:
//   <frame> key down|up <SDL key name>             e.g. "30 key down Escape", "31 key up Left Ctrl" (the
//                                                  name is the rest of the line)
//   <frame> button down|up left|middle|right <x> <y>  a mouse button at window coordinates
//   <frame> motion <x> <y> <dx> <dy>               the mouse moved to (x, y) by (dx, dy)
//   <frame> quit                                   the window was closed
// Frames count from 1 (the first frame the loop runs).
class InputScript
{
public:
    static constexpr const char* Variable = "KIV_INPUT_SCRIPT";
    // A script longer than this is refused (the sample game's whole route takes a few kilobytes).
    static constexpr std::size_t MaxBytes = std::size_t{4} << 20;

    // The script the variable names; null without the variable. A file that cannot be read (not a regular
    // file, or longer than MaxBytes) throws std::runtime_error naming the file and why, a line that is not
    // one of the forms above throws naming the line.
    static std::unique_ptr<InputScript> FromEnvironment();
    static std::unique_ptr<InputScript> Parse(const std::string& text);

    // Pushes the events of the frame (in file order) for the window; returns how many. When SDL's queue is
    // full, the events it did not take are pushed first in the next frame's call.
    std::size_t Push(std::uint64_t frame, std::uint32_t windowId);
    std::size_t GetEventCount() const { return events.size(); }

private:
    struct Entry
    {
        std::uint64_t frame = 0;
        SDL_Event event{};
    };
    // The events still due at the frame: those SDL's queue did not take before, and the frame's own.
    std::size_t CountDue(std::uint64_t frame) const;

    std::vector<Entry> events;  // sorted by frame, file order kept within a frame
    std::size_t next = 0;
    std::uint64_t dueThrough = 0;  // the last frame pushed: what is left of it and before is still due
};
}  // namespace Kiv
