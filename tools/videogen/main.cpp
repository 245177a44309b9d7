// Writes the game's two videos, "Video/intro.mp4" and "Video/outro.mp4", under the asset root given as the
// only argument: three seconds each of the story's pictures (the title and the crash; the crew flying home)
// with a sine tone.
#include <cstdio>
#include <filesystem>
#include <string>

#include "ClipWriter.h"
#include "StoryFrames.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <asset root>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    struct Clip
    {
        const char* path;
        StoryFrames::Story story;
        double toneHz;
    };
    for (const Clip& clip : {Clip{"Video/intro.mp4", StoryFrames::Story::Intro, 440.0},
                             Clip{"Video/outro.mp4", StoryFrames::Story::Outro, 660.0}})
    {
        ClipWriter::ClipDesc desc;
        desc.width = 640;
        desc.height = 360;
        desc.framesPerSecond = 30;
        desc.frameCount = 90;
        desc.toneHz = clip.toneHz;
        desc.picture = [&clip, &desc](std::vector<std::uint8_t>& rgb, int width, int height, int frameIndex)
        { StoryFrames::DrawFrame(clip.story, rgb, width, height, frameIndex, desc.frameCount); };
        std::string error;
        if (!ClipWriter::WriteClip(root / clip.path, desc, error))
        {
            std::fprintf(stderr, "%s: %s\n", clip.path, error.c_str());
            return 1;
        }
    }
    return 0;
}
