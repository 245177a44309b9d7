/*
 * Checks the window wrapper against SDL itself: what goes into Create and SetTitle is read back
 * through SDL's own queries on the raw handle, and the end of the window through SDL's id lookup.
 * Both tests start SDL's video first, since a window cannot be created without it.
 */
#include "engine/core/window/SDLWindow.h"

#include <gtest/gtest.h>

#include <cstring>

#include "../SdlTestSupport.h"

namespace
{
TEST(SDLWindow, CreatesAHiddenGlWindowWithTitleSizeAndHints)
{
    StartSdlVideoForTests();
    Kiv::Internal::WM::SDLWindow window;
    EXPECT_EQ(window.GetHandle(), nullptr);
    ASSERT_TRUE(window.Create(320, 180, "Pellow Game!", nullptr)) << SDL_GetError();
    SDL_Window* handle = window.GetHandle();
    ASSERT_NE(handle, nullptr);

    const Uint32 flags = SDL_GetWindowFlags(handle);
    EXPECT_NE(flags & SDL_WINDOW_HIDDEN, 0u);
    EXPECT_NE(flags & SDL_WINDOW_OPENGL, 0u);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(handle, &width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 180);
    EXPECT_STREQ(SDL_GetWindowTitle(handle), "Pellow Game!");

    EXPECT_STREQ(SDL_GetHint("SDL_MOUSE_RELATIVE_MODE_CENTER"), "1");
    EXPECT_STREQ(SDL_GetHint("SDL_ALLOW_ALT_TAB_WHILE_GRABBED"), "1");
    EXPECT_STREQ(SDL_GetHint("SDL_MOUSE_FOCUS_CLICKTHROUGH"), "0");
    EXPECT_EQ(window.GetAppMetadata().type, "game");
    EXPECT_EQ(window.GetAppMetadata().version, __DATE__);

    window.SetTitle("Renamed");
    EXPECT_STREQ(SDL_GetWindowTitle(handle), "Renamed");
    window.Show();
    EXPECT_EQ(SDL_GetWindowFlags(handle) & SDL_WINDOW_HIDDEN, 0u);
}

TEST(SDLWindow, DestructorDestroysTheWindow)
{
    StartSdlVideoForTests();
    // The id is kept because the handle dangles once the inner scope closes. An id can still be
    // looked up then, and gives null when its window is gone.
    Uint32 id = 0;
    {
        Kiv::Internal::WM::SDLWindow window;
        ASSERT_TRUE(window.Create(64, 64, "Short-lived", nullptr));
        id = SDL_GetWindowID(window.GetHandle());
        EXPECT_NE(SDL_GetWindowFromID(id), nullptr);
    }
    EXPECT_EQ(SDL_GetWindowFromID(id), nullptr);
}
}  // namespace
