#pragma once
// The pictures of the game's two videos, drawn with cairo: the intro opens on the title card and shows the
// ship falling out of the night sky onto the island; the outro shows the mended ship lifting off at dawn
// and heading for the blue planet, home, with the crew aboard. Shared by the video tool and the test that
// checks what the staged videos decode to.
#include <cstdint>
#include <vector>

namespace StoryFrames
{

enum class Story
{
    Intro,
    Outro,
};

// Frame `frameIndex` of a clip of `frameCount` pictures as tightly packed RGB bytes (the story is paced by
// the clip's length, so a longer clip plays the same story more slowly).
void DrawFrame(Story story, std::vector<std::uint8_t>& rgb, int width, int height, int frameIndex,
               int frameCount);

}  // namespace StoryFrames
