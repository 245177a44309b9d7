/*
 * Builds single SDL events for tests to queue or hand on themselves. Each starts zeroed, so a
 * field without a parameter stays 0, and type and pressed state come from the same flag so that
 * they agree.
 */
#pragma once
#include <SDL.h>

// SDL events as the window system hands them to the input service, for its tests.
namespace InputEvents
{
// The keysym's sym stays 0: only code that reads the scancode can tell the key.
inline SDL_Event Key(bool down, SDL_Scancode scancode, bool repeat = false)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.repeat = repeat ? 1 : 0;
    return event;
}

inline SDL_Event MouseButton(bool down, Uint8 button)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

// The distances are taken as given, not worked out from x and y.
inline SDL_Event Motion(Uint32 windowId, int x, int y, int dx, int dy)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = windowId;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    return event;
}

inline SDL_Event PadButton(bool down, Uint8 button)
{
    SDL_Event event{};
    event.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    event.cbutton.button = button;
    event.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return event;
}
}  // namespace InputEvents
