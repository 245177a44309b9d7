// Video files, decoded to their end as the video manager plays them (with sound for inputs of odd length,
// through the null audio driver), every picture copied into a small texture.
// Seeds: Video/*.mp4
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/render/video/VideoDecoder.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kiv::Fuzz::QuietLogs();
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path path = Kiv::Fuzz::WriteScratchFile("clip.mp4", data, size);
    VideoDecoder::DecodeFile(path, size % 2 == 1);
    return 0;
}
