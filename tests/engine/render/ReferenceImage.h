#pragma once
// Rendered frames compared with reference PNGs kept beside the tests (tests/engine/render/reference).
// Run a test with KIV_UPDATE_REFERENCE_IMAGES=1 to write the PNG from what it rendered instead; the test then
// fails, so a refreshed reference is always looked at before it is committed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace RenderTest
{

// Tightly packed RGBA8 rows, top row first. Passes when no channel differs by more than `tolerance`
// except on at most `maxBadShare` of the pixels. The reference is `<folder>/<name>.png`, the folder relative
// to the source tree.
::testing::AssertionResult MatchesReferenceImage(const std::vector<std::uint8_t>& pixels, std::uint32_t width,
                                                 std::uint32_t height, const std::string& name,
                                                 int tolerance = 3, double maxBadShare = 0.005,
                                                 const std::string& folder = "tests/engine/render/reference");
// The same comparison with a reference that another picture made: never written, whatever
// KIV_UPDATE_REFERENCE_IMAGES says.
::testing::AssertionResult MatchesOtherReferenceImage(
    const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t height,
    const std::string& name, int tolerance, double maxBadShare,
    const std::string& folder = "tests/engine/render/reference");

// How far two pictures of the same size (RGBA8) lie apart in colour: the largest difference of a red, green
// or blue channel, the share of pixels where any of them differs, and the share where one differs by more
// than `tolerance`.
struct PictureDifference
{
    int largest = 0;
    double share = 0.0;
    double shareBeyond = 0.0;
};
PictureDifference ComparePictures(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                                  int tolerance);

}  // namespace RenderTest
