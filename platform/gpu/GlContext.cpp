/*
 * Wraps two ways of getting a GL context, EGL without a surface and SDL with a window, behind one
 * interface. Each factory makes its context current before wrapping it, so the caller can load GL
 * functions through GetProcAddress at once. On failure a context already made is destroyed, *out
 * stays untouched and the error goes through SetError. On success the wrapper owns the context,
 * and its destructor releases it.
 */
#include "platform/gpu/GlContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL2/SDL.h>

#include <string>

#include "platform/gpu/ErrorState.h"

namespace Kiv::Gpu
{

namespace
{

// There is no default framebuffer here, so rendering has to go to framebuffer objects and
// SwapBuffers has nothing to show.
class EglSurfacelessContext final : public GlContext
{
public:
    EglSurfacelessContext(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
    ~EglSurfacelessContext() override
    {
        // EGL puts off destroying a context that is still current, so it is released first. That
        // works only for the calling thread: destroy the wrapper on the thread that uses the
        // context.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
        // The display stays initialised: EGL displays are shared per process and other devices may use it.
    }
    Proc GetProcAddress(const char* name) override { return eglGetProcAddress(name); }
    void SwapBuffers() override {}
    void DrawableSize(int* width, int* height) override { *width = *height = 0; }

private:
    EGLDisplay display_;
    EGLContext context_;
};

// Owns the context but not the window, which must outlive this object because the destructor still
// passes it to SDL.
class SdlContext final : public GlContext
{
public:
    SdlContext(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}
    ~SdlContext() override
    {
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
    }
    Proc GetProcAddress(const char* name) override
    {
        return reinterpret_cast<Proc>(SDL_GL_GetProcAddress(name));
    }
    void SwapBuffers() override { SDL_GL_SwapWindow(window_); }
    // The size is in pixels, which on a high-density display can exceed the window size.
    void DrawableSize(int* width, int* height) override { SDL_GL_GetDrawableSize(window_, width, height); }

private:
    SDL_Window* window_;
    SDL_GLContext context_;
};

}  // namespace

Result GlContext::CreateHeadless(bool debug, std::unique_ptr<GlContext>* out)
{
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = EGL_NO_DISPLAY;
    if (getPlatformDisplay != nullptr)
    {
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    // Reached with no display when the extension function is missing or offers none; the default
    // display is the second try.
    if (display == EGL_NO_DISPLAY)
    {
        display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    }
    // Initialising a display again is allowed, so a second device can share it.
    if (display == EGL_NO_DISPLAY || eglInitialize(display, nullptr, nullptr) != EGL_TRUE)
    {
        return SetError(Result::DeviceLost, "EGL: no surfaceless display");
    }
    // The binding is per thread and starts as OpenGL ES; without this call eglCreateContext would
    // not make a desktop GL context.
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE)
    {
        return SetError(Result::DeviceLost, "EGL: OpenGL API not available");
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 4,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_CONTEXT_OPENGL_DEBUG,
                                 debug ? EGL_TRUE : EGL_FALSE,
                                 EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT)
    {
        return SetError(Result::DeviceLost, "EGL: no OpenGL 4.5 core context");
    }
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE)
    {
        eglDestroyContext(display, context);
        return SetError(Result::DeviceLost, "EGL: surfaceless context cannot be made current");
    }
    *out = std::make_unique<EglSurfacelessContext>(display, context);
    return Result::Ok;
}

Result GlContext::CreateForWindow(SDL_Window* window, bool debug, std::unique_ptr<GlContext>* out)
{
    // SDL stores these attributes globally and reads them when it creates a context, so they have
    // to be set first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, debug ? SDL_GL_CONTEXT_DEBUG_FLAG : 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr)
    {
        return SetError(Result::DeviceLost,
                        std::string("SDL: no OpenGL 4.5 core context: ") + SDL_GetError());
    }
    if (SDL_GL_MakeCurrent(window, context) != 0)
    {
        SDL_GL_DeleteContext(context);
        return SetError(Result::DeviceLost,
                        std::string("SDL: context cannot be made current: ") + SDL_GetError());
    }
    SDL_GL_SetSwapInterval(0);  // fails under some X servers; presenting works either way
    *out = std::make_unique<SdlContext>(window, context);
    return Result::Ok;
}

}  // namespace Kiv::Gpu
