#include "engine/core/input/InputScript.h"

#include <SDL_keyboard.h>
#include <SDL_mouse.h>

#include <SDL_timer.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "engine/core/Logging.h"
#include "platform/os/RegularFile.h"

namespace Kiv
{
namespace
{
// A refused line is quoted up to this many bytes: enough to find it, not a whole file echoed.
constexpr std::size_t QuotedLength = 80;

[[noreturn]] void Refuse(std::size_t lineNumber, const std::string& line)
{
    std::string quoted;
    for (const char c : line.substr(0, QuotedLength))
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
        {
            static constexpr char Hex[] = "0123456789abcdef";
            quoted += {'\\', 'x', Hex[byte >> 4], Hex[byte & 0xf]};
        }
        else
        {
            quoted += c;
        }
    }
    if (line.size() > QuotedLength)
    {
        quoted += "...";
    }
    throw std::runtime_error("input script line " + std::to_string(lineNumber) + ": \"" + quoted + "\"");
}

bool ReadState(std::istringstream& words, bool& down)
{
    std::string state;
    words >> state;
    down = state == "down";
    return down || state == "up";
}

bool ReadButton(std::istringstream& words, std::uint8_t& button)
{
    std::string name;
    words >> name;
    if (name == "left")
        button = SDL_BUTTON_LEFT;
    else if (name == "middle")
        button = SDL_BUTTON_MIDDLE;
    else if (name == "right")
        button = SDL_BUTTON_RIGHT;
    else
        return false;
    return true;
}

// Nothing may follow the last word.
bool AtEnd(std::istringstream& words)
{
    std::string rest;
    return !words.fail() && !(words >> rest);
}
}  // namespace

std::unique_ptr<InputScript> InputScript::FromEnvironment()
{
    const char* path = std::getenv(Variable);
    if (path == nullptr)
    {
        return nullptr;
    }
    // Only a regular file of bounded size is read: a FIFO would hold start-up until something writes to it,
    // and a huge (or sparse) file would be read whole.
    std::string text;
    std::string why;
    if (!Platform::ReadRegularFile(path, MaxBytes, text, why))
    {
        throw std::runtime_error(std::string("input script cannot be read: ") + path + ": " + why);
    }
    return Parse(text);
}

std::unique_ptr<InputScript> InputScript::Parse(const std::string& text)
{
    auto script = std::make_unique<InputScript>();
    std::istringstream lines(text);
    std::string line;
    std::size_t lineNumber = 0;
    while (std::getline(lines, line))
    {
        ++lineNumber;
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
        {
            continue;
        }
        // SDL reads a key name up to its first zero byte: "A" followed by anything would pass as "A".
        if (line.find('\0') != std::string::npos)
        {
            Refuse(lineNumber, line);
        }
        std::istringstream words(line);
        Entry entry;
        std::string kind;
        long long frame = 0;
        if (!(words >> frame >> kind) || frame < 1)
        {
            Refuse(lineNumber, line);
        }
        entry.frame = static_cast<std::uint64_t>(frame);
        SDL_Event& event = entry.event;
        bool down = false;
        if (kind == "key")
        {
            // The rest of the line is the name: SDL's names of some keys have a space ("Left Ctrl").
            std::string name;
            if (!ReadState(words, down) || !std::getline(words >> std::ws, name))
            {
                Refuse(lineNumber, line);
            }
            name.erase(name.find_last_not_of(" \t\r") + 1);
            // The scancode comes from the name, not from the key: the script is read before SDL starts,
            // when SDL's keyboard map is still empty and every key would map to no scancode (which the
            // input service ignores).
            const SDL_Scancode scancode = SDL_GetScancodeFromName(name.c_str());
            const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
            if (scancode == SDL_SCANCODE_UNKNOWN || key == SDLK_UNKNOWN)
            {
                Refuse(lineNumber, line);
            }
            event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            event.key.keysym.sym = key;
            event.key.keysym.scancode = scancode;
        }
        else if (kind == "button")
        {
            std::uint8_t button = 0;
            int x = 0;
            int y = 0;
            if (!ReadState(words, down) || !ReadButton(words, button) || !(words >> x >> y) || !AtEnd(words))
            {
                Refuse(lineNumber, line);
            }
            event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            event.button.button = button;
            event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
            event.button.clicks = 1;
            event.button.x = x;
            event.button.y = y;
        }
        else if (kind == "motion")
        {
            int values[4] = {};
            if (!(words >> values[0] >> values[1] >> values[2] >> values[3]) || !AtEnd(words))
            {
                Refuse(lineNumber, line);
            }
            event.type = SDL_MOUSEMOTION;
            event.motion.x = values[0];
            event.motion.y = values[1];
            event.motion.xrel = values[2];
            event.motion.yrel = values[3];
        }
        else if (kind == "quit")
        {
            if (!AtEnd(words))
            {
                Refuse(lineNumber, line);
            }
            event.type = SDL_QUIT;
        }
        else
        {
            Refuse(lineNumber, line);
        }
        script->events.push_back(entry);
    }
    std::stable_sort(script->events.begin(), script->events.end(),
                     [](const Entry& a, const Entry& b) { return a.frame < b.frame; });
    return script;
}

std::size_t InputScript::Push(std::uint64_t frame, std::uint32_t windowId)
{
    std::size_t pushed = 0;
    for (; next < events.size() && events[next].frame <= frame; ++next)
    {
        // Events of a frame that was never run are lost rather than sent late (cannot happen when called
        // every frame); those that SDL's queue could not take earlier are still due.
        if (events[next].frame > dueThrough && events[next].frame < frame)
        {
            continue;
        }
        SDL_Event event = events[next].event;
        switch (event.type)
        {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                event.key.windowID = windowId;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                event.button.windowID = windowId;
                break;
            case SDL_MOUSEMOTION:
                event.motion.windowID = windowId;
                break;
            default:
                break;
        }
        event.common.timestamp = SDL_GetTicks();
        const int result = SDL_PushEvent(&event);
        if (result < 0)
        {
            // The queue is full: the rest waits for the next frame, in order, so that nothing (a quit
            // among them) is lost.
            KIV_LOG_WARN(
                "Input script: SDL's event queue took {} events of frame {} ({}); the other {} follow "
                "in the next frame",
                pushed, frame, SDL_GetError(), CountDue(frame));
            break;
        }
        pushed += result == 1 ? 1 : 0;  // 0: an event filter dropped it, as it drops a person's input
    }
    dueThrough = frame;
    return pushed;
}

std::size_t InputScript::CountDue(std::uint64_t frame) const
{
    std::size_t due = 0;
    for (std::size_t i = next; i < events.size() && events[i].frame <= frame; ++i)
    {
        due += events[i].frame <= dueThrough || events[i].frame == frame ? 1 : 0;
    }
    return due;
}
}  // namespace Kiv
