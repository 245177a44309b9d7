#pragma once
#include <SDL_gamecontroller.h>

#include <cstddef>
#include <utility>
#include <vector>

union SDL_Event;

namespace Kiv
{
// The connected game controllers: each is opened when SDL reports it (at start-up for those already
// plugged in, later when one is plugged in) and closed when it goes, so that its buttons and sticks arrive
// as controller events. Main thread only.
class GamepadConnections
{
public:
    GamepadConnections() = default;
    // Closes the controllers still open, unless SDL's controller subsystem has already shut down (it then
    // closed them itself).
    ~GamepadConnections();
    GamepadConnections(const GamepadConnections&) = delete;
    GamepadConnections& operator=(const GamepadConnections&) = delete;

    // Opens on SDL_CONTROLLERDEVICEADDED, closes on SDL_CONTROLLERDEVICEREMOVED; other events are ignored.
    // True when a controller was closed.
    bool HandleEvent(const SDL_Event& event);
    std::size_t GetOpenCount() const { return open.size(); }

private:
    std::vector<std::pair<SDL_JoystickID, SDL_GameController*>> open;
};
}  // namespace Kiv
