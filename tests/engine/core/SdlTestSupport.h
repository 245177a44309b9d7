#pragma once
#include <SDL.h>

#include <gtest/gtest.h>

// SDL's video subsystem for tests that need real windows (the offscreen driver under the test runner).
// Started once and left running until the process ends. The GL library stays loaded for the whole run:
// SDL unloads it with the last GL window otherwise, and the leak checker then sees the driver's own
// allocations as leaks of an unknown module.
inline void StartSdlVideoForTests()
{
    static const bool started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) == 0 &&
                                SDL_GL_LoadLibrary(nullptr) == 0;
    ASSERT_TRUE(started) << SDL_GetError();
}
