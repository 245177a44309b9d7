/*
 * Writes a fatal error to standard error first, then shows it in a box that blocks until answered,
 * if the environment allows one.
 */
#include "platform/os/FatalError.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Kiv::Platform
{
namespace
{
bool EnvironmentIs(const char* name, const char* value)
{
    const char* actual = std::getenv(name);
    return actual != nullptr && std::string_view(actual) == value;
}
}  // namespace

bool CanShowMessageBox()
{
    // CI counts by being set, whatever its value, and these refusals win even when a display is
    // named.
    if (std::getenv("CI") != nullptr || EnvironmentIs("SDL_VIDEODRIVER", "offscreen") ||
        EnvironmentIs("SDL_VIDEODRIVER", "dummy"))
    {
        return false;
    }
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

void ReportFatalError(std::string_view caption, std::string_view text)
{
    // A string_view need not end in a null, so the precision bounds each text.
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
    if (CanShowMessageBox())
    {
        const std::string captionText(caption);
        const std::string bodyText(text);
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, captionText.c_str(), bodyText.c_str(), nullptr);
    }
}
}  // namespace Kiv::Platform
