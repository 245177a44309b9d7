/*
 * Runs the EGL setup as a chain that stops at the first failing step and leaves its reason in
 * error_, which Ok() tests; the destructor reads display_ and context_ to tell how far setup got.
 */
#include "EglContext.h"

// Must precede glcorearb.h, which otherwise declares no prototype for glClipControl.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

namespace Kiv::GpuShader::ShaderTest
{

EglContext::EglContext()
{
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
    {
        error_ = "eglGetPlatformDisplayEXT is missing";
        return;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
    {
        error_ = "no surfaceless EGL display";
        return;
    }
    display_ = display;
    // EGL creates contexts for the bound API, OpenGL ES by default, so this comes before
    // eglCreateContext.
    eglBindAPI(EGL_OPENGL_API);
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 4,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
    {
        error_ = "no OpenGL 4.5 core context";
        return;
    }
    context_ = context;
    // Needs the context current. Clip depth 0 now maps to window depth 0; GL's default would give
    // 0.5.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
}

EglContext::~EglContext()
{
    if (display_ != nullptr)
    {
        // Released first, since destroying a context that is still current only defers its
        // deletion.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context_ != nullptr)
        {
            eglDestroyContext(display_, context_);
        }
        // The display stays initialised: terminating it unloads the driver, whose cached objects then
        // show up as leaks with no symbols to suppress them by.
    }
}

}  // namespace Kiv::GpuShader::ShaderTest
