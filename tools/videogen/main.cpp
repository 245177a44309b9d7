// Writes the game's two videos, "Video/intro.mp4" and "Video/outro.mp4", under the asset root given as the
// only argument: a few seconds of the clip pattern with a sine tone.
#include <cstdio>
#include <filesystem>
#include <string>

#include "ClipWriter.h"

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
        double toneHz;
    };
    for (const Clip& clip : {Clip{"Video/intro.mp4", 440.0}, Clip{"Video/outro.mp4", 660.0}})
    {
        ClipWriter::ClipDesc desc;
        desc.width = 640;
        desc.height = 360;
        desc.framesPerSecond = 30;
        desc.frameCount = 90;
        desc.toneHz = clip.toneHz;
        std::string error;
        if (!ClipWriter::WriteClip(root / clip.path, desc, error))
        {
            std::fprintf(stderr, "%s: %s\n", clip.path, error.c_str());
            return 1;
        }
    }
    return 0;
}
