/*
 * Owns one SDL window from Create to destruction. Create sets the OpenGL attributes, makes the
 * window hidden and then stores metadata and hints; Show makes it visible later, and SetTitle and
 * Show both use the handle Create stored.
 */
#include "engine/core/window/SDLWindow.h"

#include <SDL.h>

namespace Kiv::Internal::WM
{
namespace
{
constexpr const char* ApplicationIdentifier = "com.kiv.pellow";
}

SDLWindow::~SDLWindow()
{
    if (window != nullptr)
    {
        SDL_HideWindow(window);
        SDL_DestroyWindow(window);
        window = nullptr;
    }
}

void SDLWindow::SetTitle(const std::string& title)
{
    SDL_SetWindowTitle(window, title.c_str());
}

bool SDLWindow::Create(int width, int height, const std::string& title, WindowProcedure)
{
    // The renderer runs on OpenGL 4.5 core; the attributes must be set before the window exists.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                              SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    // The handle stays null on failure, which the destructor tests for.
    if (window == nullptr)
    {
        return false;
    }

    // The fields follow the struct's order, so the compile date of this source serves as the
    // version.
    metadata = {title, __DATE__, ApplicationIdentifier, "game", "Varnok"};
    SDL_SetHint(SDL_HINT_APP_NAME, title.c_str());

    SDL_SetHint("SDL_MOUSE_RELATIVE_MODE_CENTER", "1");
    SDL_SetHint("SDL_ALLOW_ALT_TAB_WHILE_GRABBED", "1");
    SDL_SetHint("SDL_MOUSE_FOCUS_CLICKTHROUGH", "0");
    return true;
}

void SDLWindow::Show()
{
    SDL_ShowWindow(window);
}
}  // namespace Kiv::Internal::WM
