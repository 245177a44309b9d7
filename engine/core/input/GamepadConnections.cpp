/*
 * Opens and closes SDL game controllers as SDL's device events come in. HandleEvent keeps a list
 * pairing each instance id with its open handle, and the destructor closes whatever is left in
 * that list.
 */
#include "engine/core/input/GamepadConnections.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/Logging.h"

namespace Kiv
{
GamepadConnections::~GamepadConnections()
{
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0)
    {
        return;
    }
    for (const auto& [id, controller] : open)
    {
        SDL_GameControllerClose(controller);
    }
}

bool GamepadConnections::HandleEvent(const SDL_Event& event)
{
    const auto byId = [this](SDL_JoystickID id)
    { return std::find_if(open.begin(), open.end(), [id](const auto& entry) { return entry.first == id; }); };
    if (event.type == SDL_CONTROLLERDEVICEADDED)
    {
        // Here `which` is the device index; a device reported twice is opened once.
        const int index = event.cdevice.which;
        // The index only serves while the device is being added; the instance id is what gets
        // stored, because the removal event names the device by it.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
        // A negative id is SDL's failure value.
        if (id < 0 || byId(id) != open.end())
        {
            return false;
        }
        SDL_GameController* controller = SDL_GameControllerOpen(index);
        // Nothing is stored on failure, so a later report of the same device tries again.
        if (controller == nullptr)
        {
            KIV_LOG_WARN("Game controller {} could not be opened: {}", index, SDL_GetError());
            return false;
        }
        open.emplace_back(id, controller);
        KIV_LOG_INFO("Game controller connected: {}", SDL_GameControllerName(controller) != nullptr
                                                          ? SDL_GameControllerName(controller)
                                                          : "unnamed");
        return false;
    }
    if (event.type == SDL_CONTROLLERDEVICEREMOVED)
    {
        // Here `which` is the instance id.
        const auto entry = byId(event.cdevice.which);
        if (entry == open.end())
        {
            return false;
        }
        // Closed before the erase, which destroys the entry holding the handle.
        SDL_GameControllerClose(entry->second);
        open.erase(entry);
        KIV_LOG_INFO("Game controller disconnected");
        return true;
    }
    return false;
}
}  // namespace Kiv
