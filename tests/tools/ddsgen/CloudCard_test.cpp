// The generated cloud card texture as the cards sample it: a wrapping sampler must find nothing on the
// border (else a streak shows along the opposite edge), the clouds must cover their middle fully, and they
// are lit from above, standing on a flat base.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
namespace fs = std::filesystem;

struct Image
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bytes;

    // Channel c of the texel at (x, row from the top).
    std::uint8_t At(std::uint32_t x, std::uint32_t row, int c) const
    {
        return bytes[128 + (std::size_t{row} * width + x) * 4 + static_cast<std::size_t>(c)];
    }
};

Image ReadCloudCard()
{
    Image image;
    const char* bin = std::getenv("KIV_BIN_DIR");
    if (bin == nullptr)
    {
        return image;
    }
    std::ifstream file(fs::path(bin) / "Assets" / "Textures" / "T_Cloud_C.dds", std::ios::binary);
    image.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (image.bytes.size() >= 20)
    {
        std::memcpy(&image.height, image.bytes.data() + 12, 4);
        std::memcpy(&image.width, image.bytes.data() + 16, 4);
    }
    return image;
}

TEST(CloudCard, CloudsFillTheMiddleOnAClearBorder)
{
    const Image image = ReadCloudCard();
    ASSERT_EQ(image.width, 4 * image.height) << "the card model is four times as wide as high";
    ASSERT_EQ(image.bytes.size(), 128u + std::size_t{image.width} * image.height * 4);
    for (std::uint32_t x = 0; x < image.width; ++x)
    {
        ASSERT_EQ(image.At(x, 0, 3), 0) << x;
        ASSERT_EQ(image.At(x, image.height - 1, 3), 0) << x;
    }
    for (std::uint32_t row = 0; row < image.height; ++row)
    {
        ASSERT_EQ(image.At(0, row, 3), 0) << row;
        ASSERT_EQ(image.At(image.width - 1, row, 3), 0) << row;
    }

    // Each half holds a cloud that covers its middle; the clouds cover a good share of the card.
    const std::uint32_t middle = image.height * 5 / 8;
    EXPECT_EQ(image.At(image.width * 9 / 32, middle, 3), 255);
    EXPECT_EQ(image.At(image.width * 19 / 32, middle, 3), 255);
    std::size_t covered = 0;
    for (std::uint32_t row = 0; row < image.height; ++row)
    {
        for (std::uint32_t x = 0; x < image.width; ++x)
        {
            covered += image.At(x, row, 3) > 128 ? 1u : 0u;
        }
    }
    EXPECT_GT(covered, std::size_t{image.width} * image.height / 5);
}

TEST(CloudCard, LitFromAboveOnAFlatBase)
{
    const Image image = ReadCloudCard();
    ASSERT_EQ(image.bytes.size(), 128u + std::size_t{image.width} * image.height * 4);
    // Down the middle of a cloud: brighter near the crown than near the base, and never darker than grey.
    const std::uint32_t x = image.width * 19 / 32;
    std::uint32_t top = image.height;
    std::uint32_t bottom = 0;
    for (std::uint32_t row = 0; row < image.height; ++row)
    {
        if (image.At(x, row, 3) == 255)
        {
            top = std::min(top, row);
            bottom = row;
        }
    }
    ASSERT_LT(top, bottom);
    EXPECT_GT(image.At(x, top, 0), image.At(x, bottom, 0) + 40);
    EXPECT_GT(image.At(x, bottom, 0), 150);
    EXPECT_GE(image.At(x, bottom, 2), image.At(x, bottom, 0)) << "the shade is cool, not warm";

    // A flat underside: a good share of the covered columns end on the same lowest row.
    std::vector<std::uint32_t> lastRows;
    std::uint32_t lowest = 0;
    for (std::uint32_t column = 0; column < image.width; ++column)
    {
        std::uint32_t last = 0;
        for (std::uint32_t row = 0; row < image.height; ++row)
        {
            last = image.At(column, row, 3) == 255 ? row : last;
        }
        if (last != 0)
        {
            lastRows.push_back(last);
            lowest = std::max(lowest, last);
        }
    }
    const auto flat = std::count(lastRows.begin(), lastRows.end(), lowest);
    EXPECT_GT(static_cast<std::size_t>(flat), lastRows.size() / 3)
        << "of " << lastRows.size() << " on row " << lowest;
}
}  // namespace
