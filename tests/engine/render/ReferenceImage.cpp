/*
 * Checks rendered RGBA8 frames against PNG files, or rewrites the PNG when an environment variable
 * asks for it. Both matchers build the path in the same way and end in one comparison, which
 * decodes the file and hands its pixels to the GPU test helper as a lookup by position.
 * ComparePictures is separate: it measures two pictures in memory and leaves the verdict to its
 * caller.
 */
#include "ReferenceImage.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "tests/platform/gpu/GpuTestHelpers.h"

namespace RenderTest
{

namespace
{
std::filesystem::path ReferencePath(const std::string& folder, const std::string& name)
{
    // Without the variable the folder is taken relative to the working directory.
    const char* source = std::getenv("KIV_SOURCE_DIR");
    return std::filesystem::path(source != nullptr ? source : ".") / folder / (name + ".png");
}

::testing::AssertionResult CompareWithReference(const std::vector<std::uint8_t>& pixels, std::uint32_t width,
                                                std::uint32_t height, const std::filesystem::path& path,
                                                int tolerance, double maxBadShare)
{
    int w = 0;
    int h = 0;
    int channels = 0;
    // Asking for four channels makes stb expand RGB or grey files to RGBA, so the lookup below can
    // step by 4 whatever the file holds.
    std::unique_ptr<stbi_uc, void (*)(void*)> reference(stbi_load(path.c_str(), &w, &h, &channels, 4),
                                                        stbi_image_free);
    if (reference == nullptr)
    {
        return ::testing::AssertionFailure() << "no reference image " << path;
    }
    // The lookup indexes the reference with the frame's width, so a different size has to stop
    // here.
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
            // In a frame 320 wide, pixel (2, 1) starts at byte (320 + 2) * 4 = 1288.
            const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
            return std::optional<Kiv::Gpu::Test::Rgba>(
                Kiv::Gpu::Test::Rgba{expected[i], expected[i + 1], expected[i + 2], expected[i + 3]});
        },
        tolerance, maxBadShare);
}
}  // namespace

::testing::AssertionResult MatchesReferenceImage(const std::vector<std::uint8_t>& pixels, std::uint32_t width,
                                                 std::uint32_t height, const std::string& name, int tolerance,
                                                 double maxBadShare, const std::string& folder)
{
    const std::filesystem::path path = ReferencePath(folder, name);
    const char* update = std::getenv("KIV_UPDATE_REFERENCE_IMAGES");
    if (update != nullptr && std::string(update) == "1")
    {
        std::filesystem::create_directories(path.parent_path());
        const int written = stbi_write_png(path.c_str(), static_cast<int>(width), static_cast<int>(height), 4,
                                           pixels.data(), static_cast<int>(width * 4));
        return ::testing::AssertionFailure() << (written != 0 ? "wrote " : "could not write ") << path;
    }
    return CompareWithReference(pixels, width, height, path, tolerance, maxBadShare);
}

::testing::AssertionResult MatchesOtherReferenceImage(const std::vector<std::uint8_t>& pixels,
                                                      std::uint32_t width, std::uint32_t height,
                                                      const std::string& name, int tolerance,
                                                      double maxBadShare, const std::string& folder)
{
    return CompareWithReference(pixels, width, height, ReferencePath(folder, name), tolerance, maxBadShare);
}

PictureDifference ComparePictures(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                                  int tolerance)
{
    PictureDifference difference;
    // Pictures that can't be paired, or that are empty, report the largest possible difference,
    // which also avoids dividing by zero pixels.
    if (a.size() != b.size() || a.empty())
    {
        return {255, 1.0, 1.0};
    }
    std::size_t differing = 0;
    std::size_t beyond = 0;
    for (std::size_t i = 0; i + 3 < a.size(); i += 4)
    {
        int pixel = 0;
        for (std::size_t c = 0; c < 3; ++c)
        {
            // The bytes are promoted to int before subtracting, so 10 - 250 is -240 and doesn't
            // wrap. Alpha is left out.
            pixel = std::max(pixel, std::abs(a[i + c] - b[i + c]));
        }
        difference.largest = std::max(difference.largest, pixel);
        // With tolerance 3, pixel differences of 0, 2, 5 and 0 give largest 5, share 0.5 and
        // shareBeyond 0.25.
        differing += pixel > 0 ? 1 : 0;
        beyond += pixel > tolerance ? 1 : 0;
    }
    const auto pixels = static_cast<double>(a.size() / 4);
    difference.share = static_cast<double>(differing) / pixels;
    difference.shareBeyond = static_cast<double>(beyond) / pixels;
    return difference;
}

}  // namespace RenderTest
