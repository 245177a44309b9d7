#include "ReferenceImage.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "tests/platform/gpu/GpuTestHelpers.h"

namespace RenderTest
{

::testing::AssertionResult MatchesReferenceImage(const std::vector<std::uint8_t>& pixels, std::uint32_t width,
                                                 std::uint32_t height, const std::string& name, int tolerance,
                                                 double maxBadShare, const std::string& folder)
{
    const char* source = std::getenv("KIV_SOURCE_DIR");
    const std::filesystem::path path =
        std::filesystem::path(source != nullptr ? source : ".") / folder / (name + ".png");
    const char* update = std::getenv("KIV_UPDATE_REFERENCE_IMAGES");
    if (update != nullptr && std::string(update) == "1")
    {
        std::filesystem::create_directories(path.parent_path());
        const int written = stbi_write_png(path.c_str(), static_cast<int>(width), static_cast<int>(height), 4,
                                           pixels.data(), static_cast<int>(width * 4));
        return ::testing::AssertionFailure() << (written != 0 ? "wrote " : "could not write ") << path;
    }
    int w = 0;
    int h = 0;
    int channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> reference(stbi_load(path.c_str(), &w, &h, &channels, 4),
                                                        stbi_image_free);
    if (reference == nullptr)
    {
        return ::testing::AssertionFailure() << "no reference image " << path;
    }
    if (static_cast<std::uint32_t>(w) != width || static_cast<std::uint32_t>(h) != height)
    {
        return ::testing::AssertionFailure()
               << "reference is " << w << "x" << h << ", frame " << width << "x" << height;
    }
    const stbi_uc* expected = reference.get();
    return Kiv::Gpu::Test::MatchesImage(
        pixels, width, height,
        [&](std::uint32_t x, std::uint32_t y)
        {
            const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
            return std::optional<Kiv::Gpu::Test::Rgba>(
                Kiv::Gpu::Test::Rgba{expected[i], expected[i + 1], expected[i + 2], expected[i + 3]});
        },
        tolerance, maxBadShare);
}

}  // namespace RenderTest
