// Writes the engine's default sample textures (small uncompressed RGBA8 images), the sky and environment
// cube maps with their blurred mip chains, the default colour-grading table and the cloud cards' texture
// under the asset root given as the first argument, and the engine font ("Text/comic.json" with its atlas
// "Text/comic.dds") rendered from the TrueType font given as the second.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "CloudCard.h"
#include "DdsWriter.h"
#include "FontAtlas.h"
#include "SkyCube.h"

namespace
{

struct Sample
{
    const char* path;
    std::uint8_t rgba[4];
    bool noise;
};

struct Sky
{
    const char* path;
    std::uint32_t size;
    SkyCube cube;
};

std::vector<std::uint8_t> Pixels(const Sample& sample, std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<size_t>(width) * height * 4);
    std::uint32_t state = 0x12345678u;
    for (std::uint32_t i = 0; i < width * height; ++i)
    {
        for (int c = 0; c < 4; ++c)
        {
            std::uint8_t v = sample.rgba[c];
            if (sample.noise && c < 3)
            {
                state = state * 1664525u + 1013904223u;  // fixed seed: the file is the same every build
                v = static_cast<std::uint8_t>(state >> 24);
            }
            out.push_back(v);
        }
    }
    return out;
}

// A colour-grading table of 16 slices of 16 x 16 side by side (256 x 16): red across a slice, green down,
// blue from slice to slice; each texel holds the graded colour of its input. The default grade warms the
// image a little and adds a gentle S-curve of contrast.
std::vector<std::uint8_t> ColourGradingTable()
{
    constexpr std::uint32_t size = 16;
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(size) * size * size * 4);
    auto grade = [](double value, double gain)
    {
        const double contrasted = value + 0.12 * value * (1.0 - value) * (2.0 * value - 1.0) * 2.0;
        const double graded = contrasted * gain;
        return static_cast<std::uint8_t>(graded <= 0.0 ? 0 : graded >= 1.0 ? 255 : graded * 255.0 + 0.5);
    };
    for (std::uint32_t green = 0; green < size; ++green)
    {
        for (std::uint32_t blue = 0; blue < size; ++blue)
        {
            for (std::uint32_t red = 0; red < size; ++red)
            {
                out.push_back(grade(red / double(size - 1), 1.04));
                out.push_back(grade(green / double(size - 1), 1.0));
                out.push_back(grade(blue / double(size - 1), 0.93));
                out.push_back(255);
            }
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: ddsgen <asset root> <font.ttf>\n");
        return 2;
    }
    const std::string root = argv[1];
    const Sample samples[] = {
        {"Textures/T_Default_C.dds", {255, 255, 255, 255}, false},
        {"Textures/T_Default_N.dds", {128, 128, 255, 255}, false},
        {"Textures/T_Default_M.dds", {255, 255, 0, 255}, false},
        {"Textures/T_Default_FX.dds", {0, 0, 0, 0}, false},
        {"Environmental/T_BlueNoise128.dds", {0, 0, 0, 255}, true},
        {"VFX/Textures/T_Fog_FX.dds", {200, 200, 200, 128}, false},
        {"Textures/VFX/T_VFX_SpeedLines_Packed.dds", {255, 255, 255, 255}, false},
        {"VFX/Textures/T_VFX_Erosion.dds", {128, 128, 128, 255}, true},
    };
    for (const Sample& sample : samples)
    {
        const std::uint32_t size = sample.noise ? 128 : 4;
        const std::string path = root + "/" + sample.path;
        if (!DdsWriter::WriteFile(path,
                                  DdsWriter::Build(DdsWriter::Rgba8(size, size), Pixels(sample, size, size))))
        {
            std::fprintf(stderr, "ddsgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    // The sky every level shows unless its visuals name another (also its environment light then), and the
    // dimmer environment the renderer starts with. The colours are linear light: the frame's tone curve
    // and its conversion for the display lighten and pale them. The sky is seen across the whole screen, so
    // its faces are large enough to stay smooth when magnified; the environment is only seen blurred or
    // reflected.
    const Sky skies[] = {
        {"Textures/T_EN_Cubemap_01.dds", 128,
         SkyCube({0.10f, 0.22f, 0.62f}, {0.45f, 0.56f, 0.78f}, {0.20f, 0.18f, 0.16f})},
        {"Textures/T_EN_Cubemap_03.dds", 64,
         SkyCube({0.17f, 0.23f, 0.36f}, {0.32f, 0.36f, 0.44f}, {0.14f, 0.13f, 0.13f})},
    };
    for (const Sky& sky : skies)
    {
        DdsWriter::Description d = DdsWriter::Rgba8(sky.size, sky.size);
        d.headerFlags |= DdsWriter::HeaderFlagMipCount;
        d.mipCount = SkyCube::MipCount(sky.size);
        d.caps |= DdsWriter::CapsComplex | DdsWriter::CapsMipmap;
        d.caps2 = DdsWriter::Caps2Cubemap | DdsWriter::Caps2AllFaces;
        const std::string path = root + "/" + sky.path;
        if (!DdsWriter::WriteFile(path, DdsWriter::Build(d, sky.cube.Texels(sky.size))))
        {
            std::fprintf(stderr, "ddsgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    const std::string lutPath = root + "/Textures/LUT1.dds";
    if (!DdsWriter::WriteFile(lutPath, DdsWriter::Build(DdsWriter::Rgba8(256, 16), ColourGradingTable())))
    {
        std::fprintf(stderr, "ddsgen: cannot write %s\n", lutPath.c_str());
        return 1;
    }
    const std::string cloudPath = root + "/Textures/T_Cloud_C.dds";
    if (!DdsWriter::WriteFile(
            cloudPath,
            DdsWriter::Build(DdsWriter::Rgba8(CloudCard::Width, CloudCard::Height), CloudCard::Pixels())))
    {
        std::fprintf(stderr, "ddsgen: cannot write %s\n", cloudPath.c_str());
        return 1;
    }
    FontAtlas::Result font;
    std::string error;
    if (!FontAtlas::Build(argv[2], 40, font, error))
    {
        std::fprintf(stderr, "ddsgen: %s\n", error.c_str());
        return 1;
    }
    const std::string atlasPath = root + "/Text/comic.dds";
    if (!DdsWriter::WriteFile(atlasPath,
                              DdsWriter::Build(DdsWriter::Rgba8(font.width, font.height), font.rgba)))
    {
        std::fprintf(stderr, "ddsgen: cannot write %s\n", atlasPath.c_str());
        return 1;
    }
    std::ofstream json(root + "/Text/comic.json", std::ios::binary | std::ios::trunc);
    if (!(json << font.json))
    {
        std::fprintf(stderr, "ddsgen: cannot write %s/Text/comic.json\n", root.c_str());
        return 1;
    }
    return 0;
}
