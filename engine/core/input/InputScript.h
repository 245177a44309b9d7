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

    // The script the variable names; null without the variable. A file that cannot be read or a line
    // that is not one of the forms above throws std::runtime_error naming the line.
    static std::unique_ptr<InputScript> FromEnvironment();
    static std::unique_ptr<InputScript> Parse(const std::string& text);

    // Pushes the events of the frame (in file order) for the window; returns how many.
    std::size_t Push(std::uint64_t frame, std::uint32_t windowId);
    std::size_t GetEventCount() const { return events.size(); }

private:
    struct Entry
    {
        std::uint64_t frame = 0;
        SDL_Event event{};
    };
    std::vector<Entry> events;  // sorted by frame, file order kept within a frame
    std::size_t next = 0;
};
}  // namespace Kiv
