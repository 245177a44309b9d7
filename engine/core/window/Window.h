#pragma once
#include <string>

struct SDL_Window;

namespace Kiv::Internal::WM
{
// Opaque stand-in for the platform window procedure the engine hands to Create; no window installs it.
using WindowProcedure = void*;

// The game window as the engine drives it.
class Window
{
public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window() = default;

    virtual void SetTitle(const std::string& title) = 0;
    virtual bool Create(int width, int height, const std::string& title, WindowProcedure procedure) = 0;
    virtual SDL_Window* GetHandle() const = 0;
    virtual void Show() = 0;
};
}  // namespace Kiv::Internal::WM
