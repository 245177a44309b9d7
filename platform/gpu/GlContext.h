#pragma once
// The OpenGL 4.5 core context the gl backend runs on: headless through EGL (surfaceless), or an SDL2
// window's context. Made current on the creating thread.
#include <memory>

#include "platform/gpu/GpuTypes.h"

struct SDL_Window;

namespace Kiv::Gpu
{

class GlContext
{
public:
    virtual ~GlContext() = default;
    using Proc = void (*)();
    virtual Proc GetProcAddress(const char* name) = 0;
    virtual void SwapBuffers() = 0;
    // Default framebuffer size; 0 x 0 when headless.
    virtual void DrawableSize(int* width, int* height) = 0;

    static Result CreateHeadless(bool debug, std::unique_ptr<GlContext>* out);
    static Result CreateForWindow(SDL_Window* window, bool debug, std::unique_ptr<GlContext>* out);
};

}  // namespace Kiv::Gpu
