#pragma once
// The real game in-process with its renderer on headless GL at a small size: a level entered as a new game
// enters it, the player put down by hand, frames run with the mouse's look events, and what the last drawn
// frame shows read back from the G-buffer's object ids (each pixel names the actor drawn there).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math/Vector3.h"

class Actor;
class Game;

namespace GameTest
{
class EngineServices;

class GameFrames
{
public:
    using Vec3 = CommonUtilities::Vector3<float>;
    // The smallest picture of the game's shape (16:9) that still resolves an eighth of it through the
    // renderer's 4 x 4 screen door.
    static constexpr std::uint32_t Width = 160;
    static constexpr std::uint32_t Height = 90;
    // The screen door's pattern repeats every this many pixels each way, from the picture's top left.
    static constexpr std::uint32_t Cell = 4;

    GameFrames();
    ~GameFrames();
    GameFrames(const GameFrames&) = delete;
    GameFrames& operator=(const GameFrames&) = delete;

    // Loads the level of the game's level list as the start of a game asks for it, and waits until it runs.
    ::testing::AssertionResult Enter(const std::string& level);

    Game& GetGame() { return *game; }
    Actor& Player() const;
    Actor& Camera() const;
    Actor* Named(const std::string& levelName) const;
    // Where the current level's file places the record of that name; false when it holds none.
    bool PlaceOf(const std::string& levelName, Vec3& at) const;

    // The player's capsule put down with its foot at the point, at rest, facing the heading (degrees from +z
    // toward +x).
    void Stand(const Vec3& foot, float headingDegrees);
    // The player's move input (x to the right, y ahead, each -1 to 1), held until changed.
    static void Move(float x, float y);
    // One frame of the game's main loop of the given length, the mouse moved by (x, y) counts in it, drawn
    // (and its picture read back).
    void Frame(float seconds, float lookX = 0.0f, float lookY = 0.0f);
    // The same frame's update alone; Draw then draws it, when the test measures its picture.
    void Step(float seconds, float lookX = 0.0f, float lookY = 0.0f);
    void Draw();

    // The last drawn frame's object id at each pixel, row by row from the top.
    const std::vector<std::int32_t>& Ids() const { return ids; }
    // The share of the last drawn frame's pixels that show the actor, within the rows [top, bottom) of the
    // picture given as shares of its height (the whole picture by default).
    float ShareOf(const Actor& actor, float top = 0.0f, float bottom = 1.0f) const;
    // The share of the picture that the actor veils as a player sees it: every cell of the screen door's
    // pattern in which any pixel of the actor is drawn (a screen door's kept pixels included), counted whole.
    float SilhouetteOf(const Actor& actor) const;
    // The rectangle of pixels round the actor's mesh as the next frame draws it (each vertex skinned by the
    // actor's animator and placed as the renderer places it, projected by the game's camera): no pixel of the
    // actor lies outside it. `whole` is false when part of the mesh reaches the camera's near plane, where
    // its triangles are cut and may cover any pixel.
    struct Bound
    {
        bool whole = false;
        float left = 0.0f;  // pixels, from the picture's top left
        float top = 0.0f;
        float right = 0.0f;
        float bottom = 0.0f;
        // The share of the picture the rectangle covers, a pixel's rim round it included, and the share of
        // the screen door's cells it touches (1 when not whole).
        float share = 1.0f;
        float cellShare = 1.0f;
    };
    Bound BoundOf(const Actor& actor) const;
    // The last drawn frame's pixels of the actor that lie outside the rectangle (a pixel's rim round it
    // allowed).
    int PixelsOutside(const Actor& actor, const Bound& bound) const;
    std::uint32_t PictureWidth() const { return pictureWidth; }
    std::uint32_t PictureHeight() const { return pictureHeight; }

private:
    void ReadIds();

    std::unique_ptr<EngineServices> services;
    std::unique_ptr<Game> game;
    std::vector<std::int32_t> ids;
    std::uint32_t pictureWidth = 0;
    std::uint32_t pictureHeight = 0;
};
}  // namespace GameTest
