#pragma once
#include "engine/core/window/Window.h"

namespace Kiv::Internal::WM
{
// The one SDL window, created hidden with an OpenGL 4.5 core profile (the GPU layer makes its context on
// it). Needs SDL's video subsystem initialised.
class SDLWindow final : public Window
{
public:
    SDLWindow() = default;
    // Hides and destroys the window when one exists.
    ~SDLWindow() override;

    // Only valid after a successful Create.
    void SetTitle(const std::string& title) override;
    // Creates the window hidden and sets the application metadata and mouse hints. False (and no window)
    // when SDL cannot create it. The procedure is not installed: SDL keeps its own event handling.
    bool Create(int width, int height, const std::string& title, WindowProcedure procedure) override;
    SDL_Window* GetHandle() const override { return window; }
    void Show() override;

    // The application metadata SDL2 has no call for, kept for whoever wants to show it.
    struct AppMetadata
    {
        std::string name;
        std::string version;
        std::string identifier;
        std::string type;
        std::string creator;
    };
    const AppMetadata& GetAppMetadata() const { return metadata; }

private:
    SDL_Window* window = nullptr;
    AppMetadata metadata;
};
}  // namespace Kiv::Internal::WM
