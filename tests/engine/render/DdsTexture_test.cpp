// Every format the DDS reader maps, loaded into a real GL texture and read back through a shader that
// fetches its texels, so channel order, swizzles, signedness and block decoding are all checked.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "DdsWriter.h"
#include "engine/render/DdsReader.h"
#include "tests/platform/gpu/GpuTestHelpers.h"

namespace
{

using namespace Kiv::Gpu;
using DdsWriter::Description;
using DdsWriter::FourCC;

// Each pixel of the target reads one texel by integer coordinate, so neither filtering nor sampler
// state can blend or shift values. The modulo keeps the coordinate inside an image smaller than
// the target by repeating it.
const char* const FetchPs = R"(#version 450 core
layout(binding = 0) uniform sampler2D image;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 color;
void main()
{
    color = texelFetch(image, ivec2(gl_FragCoord.xy) % textureSize(image, 0), 0);
}
)";

// The -1.0 on x is the largest component, so it selects the face, and the 0.1 offsets only move
// the point slightly off the face centre. The direction is constant, so every pixel of the target
// gets the same colour.
const char* const FetchCubePs = R"(#version 450 core
layout(binding = 0) uniform samplerCube image;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 color;
void main()
{
    color = texture(image, vec3(-1.0, 0.1, 0.1));  // the -x face (face 1)
}
)";

// Level 1 of the -x face in red, level 2 of the +y face in green.
const char* const FetchCubeLevelsPs = R"(#version 450 core
layout(binding = 0) uniform samplerCube image;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 color;
void main()
{
    color = vec4(textureLod(image, vec3(-1.0, 0.1, 0.1), 1.0).r, textureLod(image, vec3(0.1, 1.0, 0.1), 2.0).r,
                 0.0, 1.0);
}
)";

// Writes the texel's elements out as raw bytes in host order, count times over with no padding.
// Callers name T explicitly because it sets the element width: Repeat<std::uint16_t>({0xFFFF,
// 0x8000}, 16) gives 64 bytes, FF FF 00 80 repeated on a little-endian machine. A count of 0 gives
// an empty vector.
template <typename T>
std::vector<std::uint8_t> Repeat(std::initializer_list<T> texel, std::size_t count)
{
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < count; ++i)
    {
        for (T v : texel)
        {
            std::uint8_t b[sizeof(T)];
            std::memcpy(b, &v, sizeof(T));
            out.insert(out.end(), b, b + sizeof(T));
        }
    }
    return out;
}

// Starts from the 4x4 RGBA8 header and replaces only the flags, bit count and masks, so the size
// stays right for 16 texels. The masks go in red, green, blue, alpha order; the luminance rows use
// the red slot for luminance and the alpha-only row uses just the last.
Description Legacy(std::uint32_t flags, std::uint32_t bits, std::array<std::uint32_t, 4> masks)
{
    Description d = DdsWriter::Rgba8(4, 4);
    d.pixelFlags = flags;
    d.bitCount = bits;
    for (int i = 0; i < 4; ++i)
        d.masks[i] = masks[static_cast<std::size_t>(i)];
    return d;
}

// Describes a 4x4 image by format code alone. The code may be four packed characters or a plain
// number, such as 111 for the R16F row. The bit count is cleared, while the masks stay as Rgba8
// left them.
Description Code(std::uint32_t fourCC)
{
    Description d = DdsWriter::Rgba8(4, 4);
    d.pixelFlags = DdsWriter::PixelFlagFourCC;
    d.fourCC = fourCC;
    d.bitCount = 0;
    return d;
}

// One BC7 mode-6 block of one colour: 7-bit endpoints with a shared low bit of 0 and every index 0.
std::vector<std::uint8_t> Bc7Solid(std::uint32_t r7, std::uint32_t g7, std::uint32_t b7, std::uint32_t a7)
{
    // The block starts zeroed and put only ever sets bits, so whatever is not written stays 0.
    std::array<std::uint8_t, 16> block{};
    std::uint32_t bit = 0;
    // Appends the low count bits of value, lowest bit first, at a position that carries on from
    // one call to the next. The order of the calls is therefore the layout of the block.
    const auto put = [&](std::uint32_t value, std::uint32_t count)
    {
        for (std::uint32_t i = 0; i < count; ++i, ++bit)
        {
            if ((value >> i) & 1u)
                block[bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
        }
    };
    // A BC7 mode is given by the number of zero bits before the first one bit. Writing 1 << 6 in
    // seven bits puts down six zeros and then a one, so byte 0 gets 0x40 from it.
    put(1u << 6, 7);  // mode 6
    // Each channel stores its two endpoints side by side, and equal endpoints make the block
    // solid. This fills bits 7 to 62; the remaining 65 bits, two shared low bits and 63 index
    // bits, stay 0. An endpoint of 100 decodes to 100 * 2 + 0 = 200.
    for (std::uint32_t v : {r7, r7, g7, g7, b7, b7, a7, a7})
        put(v, 7);
    return std::vector<std::uint8_t>(block.begin(), block.end());
}

// One format case. The rows are built with brace lists, so the order of these fields matters. The
// test compares all 16 pixels with one expected colour, so the data has to be a solid image.
struct Row
{
    const char* name;
    Description description;
    std::vector<std::uint8_t> data;  // a 4x4 image
    // RGBA as the shader sees it. A channel the format lacks reads as 0, or as 1 for alpha, so R8
    // holding 128 expects {128 / 255, 0, 0, 1}.
    std::array<float, 4> expected;
};

// Builds the table of formats, with values that differ between channels where possible so that a
// swapped channel shows up. The uncompressed rows and most block rows sit in the initializer;
// those whose blocks are joined from two halves, and BC7, are appended after it.
std::vector<Row> Rows()
{
    // The flag decides how equal masks are read. R16G16 and V16U16 share the same bit count and
    // masks, but under Bump the value 0xC000 is signed and reads as -16384 / 32767, about -0.5.
    constexpr std::uint32_t Rgb = DdsWriter::PixelFlagRgb, Lum = DdsWriter::PixelFlagLuminance,
                            Alpha = DdsWriter::PixelFlagAlpha, Bump = DdsWriter::PixelFlagBumpDuDv;
    // Both endpoints are 0xF800 in little-endian 5:6:5, which is full red, and the zero indices
    // pick the first one.
    const std::vector<std::uint8_t> bc1 = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};  // red
    // Two equal endpoints of 128 followed by six bytes of zero indices, so all 16 texels decode to
    // 128 / 255.
    const std::vector<std::uint8_t> bc4 = {128, 128, 0, 0, 0, 0, 0, 0};
    // Some rows pin down special cases. R10G10B10A2 has a red mask over the high ten bits, yet red
    // is expected from the low ten, where the texel holds 0x3FF. BGRX8 puts 7 in its unused byte
    // and still expects alpha 1. Luminance lands in red alone, and its alpha in green, without
    // being spread to other channels. "L8A8 8-bit" declares 8 bits but supplies two bytes per
    // texel. In the signed rows 0x81 is -127 and reads as -1.
    std::vector<Row> rows = {
        {"RGBA8",
         Legacy(Rgb, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}),
         Repeat<std::uint8_t>({255, 128, 0, 64}, 16),
         {1.0f, 128 / 255.0f, 0.0f, 64 / 255.0f}},
        {"R16G16",
         Legacy(Rgb, 32, {0xFFFF, 0xFFFF0000, 0, 0}),
         Repeat<std::uint16_t>({0xFFFF, 0x8000}, 16),
         {1.0f, 0x8000 / 65535.0f, 0.0f, 1.0f}},
        {"R10G10B10A2",
         Legacy(Rgb, 32, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}),
         Repeat<std::uint32_t>({0x3FFu | (512u << 20) | (3u << 30)}, 16),
         {1.0f, 0.0f, 512 / 1023.0f, 1.0f}},
        {"BGRA8",
         Legacy(Rgb, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}),
         Repeat<std::uint8_t>({0, 128, 255, 64}, 16),
         {1.0f, 128 / 255.0f, 0.0f, 64 / 255.0f}},
        {"BGRX8",
         Legacy(Rgb, 32, {0xFF0000, 0xFF00, 0xFF, 0}),
         Repeat<std::uint8_t>({0, 128, 255, 7}, 16),
         {1.0f, 128 / 255.0f, 0.0f, 1.0f}},
        {"R32F mask",
         Legacy(Rgb, 32, {0xFFFFFFFF, 0, 0, 0}),
         Repeat<float>({0.25f}, 16),
         {0.25f, 0.0f, 0.0f, 1.0f}},
        {"B5G5R5A1",
         Legacy(Rgb, 16, {0x7C00, 0x3E0, 0x1F, 0x8000}),
         Repeat<std::uint16_t>({static_cast<std::uint16_t>((31u << 10) | 16u | 0x8000u)}, 16),
         {1.0f, 0.0f, 16 / 31.0f, 1.0f}},
        {"B5G6R5",
         Legacy(Rgb, 16, {0xF800, 0x7E0, 0x1F, 0}),
         Repeat<std::uint16_t>({static_cast<std::uint16_t>((31u << 11) | (32u << 5))}, 16),
         {1.0f, 32 / 63.0f, 0.0f, 1.0f}},
        {"B4G4R4A4",
         Legacy(Rgb, 16, {0xF00, 0xF0, 0xF, 0xF000}),
         Repeat<std::uint16_t>({static_cast<std::uint16_t>((15u << 8) | (8u << 4) | (15u << 12))}, 16),
         {1.0f, 8 / 15.0f, 0.0f, 1.0f}},
        {"R8G8",
         Legacy(Rgb, 16, {0xFF, 0, 0, 0xFF00}),
         Repeat<std::uint8_t>({255, 128}, 16),
         {1.0f, 128 / 255.0f, 0.0f, 1.0f}},
        {"R16",
         Legacy(Rgb, 16, {0xFFFF, 0, 0, 0}),
         Repeat<std::uint16_t>({0x8000}, 16),
         {0x8000 / 65535.0f, 0.0f, 0.0f, 1.0f}},
        {"R8",
         Legacy(Rgb, 8, {0xFF, 0, 0, 0}),
         Repeat<std::uint8_t>({128}, 16),
         {128 / 255.0f, 0.0f, 0.0f, 1.0f}},
        {"L8",
         Legacy(Lum, 8, {0xFF, 0, 0, 0}),
         Repeat<std::uint8_t>({64}, 16),
         {64 / 255.0f, 0.0f, 0.0f, 1.0f}},
        {"L8A8 8-bit",
         Legacy(Lum, 8, {0xFF, 0, 0, 0xFF00}),
         Repeat<std::uint8_t>({64, 255}, 16),
         {64 / 255.0f, 1.0f, 0.0f, 1.0f}},
        {"L16",
         Legacy(Lum, 16, {0xFFFF, 0, 0, 0}),
         Repeat<std::uint16_t>({0xFFFF}, 16),
         {1.0f, 0.0f, 0.0f, 1.0f}},
        {"L8A8",
         Legacy(Lum, 16, {0xFF, 0, 0, 0xFF00}),
         Repeat<std::uint8_t>({0, 255}, 16),
         {0.0f, 1.0f, 0.0f, 1.0f}},
        {"A8",
         Legacy(Alpha, 8, {0, 0, 0, 0xFF}),
         Repeat<std::uint8_t>({128}, 16),
         {0.0f, 0.0f, 0.0f, 128 / 255.0f}},
        {"V8U8",
         Legacy(Bump, 16, {0xFF, 0xFF00, 0, 0}),
         Repeat<std::uint8_t>({127, 0x81}, 16),
         {1.0f, -1.0f, 0.0f, 1.0f}},
        {"Q8W8V8U8",
         Legacy(Bump, 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}),
         Repeat<std::uint8_t>({127, 0, 0x81, 64}, 16),
         {1.0f, 0.0f, -1.0f, 64 / 127.0f}},
        {"V16U16",
         Legacy(Bump, 32, {0xFFFF, 0xFFFF0000, 0, 0}),
         Repeat<std::uint16_t>({0x7FFF, 0xC000}, 16),
         {1.0f, -16384 / 32767.0f, 0.0f, 1.0f}},
        {"DXT1", Code(FourCC("DXT1")), bc1, {1.0f, 0.0f, 0.0f, 1.0f}},
        {"R16G16B16A16",
         Code(36),
         Repeat<std::uint16_t>({0xFFFF, 0x8000, 0, 0xFFFF}, 16),
         {1.0f, 0x8000 / 65535.0f, 0.0f, 1.0f}},
        {"R16G16B16A16 snorm",
         Code(110),
         Repeat<std::uint16_t>({0x7FFF, 0xC000, 0, 0x7FFF}, 16),
         {1.0f, -16384 / 32767.0f, 0.0f, 1.0f}},
        {"R16F", Code(111), Repeat<std::uint16_t>({0x3800}, 16), {0.5f, 0.0f, 0.0f, 1.0f}},
        {"R16G16F", Code(112), Repeat<std::uint16_t>({0x3800, 0x3C00}, 16), {0.5f, 1.0f, 0.0f, 1.0f}},
        {"R16G16B16A16F",
         Code(113),
         Repeat<std::uint16_t>({0x3800, 0x3C00, 0x3400, 0x3C00}, 16),
         {0.5f, 1.0f, 0.25f, 1.0f}},
        {"R32F", Code(114), Repeat<float>({0.75f}, 16), {0.75f, 0.0f, 0.0f, 1.0f}},
        {"R32G32F", Code(115), Repeat<float>({0.25f, 0.75f}, 16), {0.25f, 0.75f, 0.0f, 1.0f}},
        {"R32G32B32A32F",
         Code(116),
         Repeat<float>({0.125f, 0.25f, 0.5f, 0.75f}, 16),
         {0.125f, 0.25f, 0.5f, 0.75f}},
        {"BC4U", Code(FourCC("BC4U")), bc4, {128 / 255.0f, 0.0f, 0.0f, 1.0f}},
        {"ATI1", Code(FourCC("ATI1")), bc4, {128 / 255.0f, 0.0f, 0.0f, 1.0f}},
        {"BC4S", Code(FourCC("BC4S")), {64, 64, 0, 0, 0, 0, 0, 0}, {64 / 127.0f, 0.0f, 0.0f, 1.0f}},
    };
    // BC2: explicit 4-bit alpha 8, then a green colour block.
    std::vector<std::uint8_t> bc2(8, 0x88);
    // The first endpoint is 0x07E0, the six green bits all set, and the zero indices select it.
    const std::vector<std::uint8_t> green = {0xE0, 0x07, 0x00, 0x00, 0, 0, 0, 0};
    // The alpha half comes first in the 16-byte block, so the colour half is appended after it.
    bc2.insert(bc2.end(), green.begin(), green.end());
    // DXT2 and DXT3 share one block and one expected colour: green stays 1.0 beside an alpha of 8
    // / 15, so the colour is neither multiplied nor divided by alpha on load.
    rows.push_back({"DXT2", Code(FourCC("DXT2")), bc2, {0.0f, 1.0f, 0.0f, 8 / 15.0f}});
    rows.push_back({"DXT3", Code(FourCC("DXT3")), bc2, {0.0f, 1.0f, 0.0f, 8 / 15.0f}});
    // BC3: alpha endpoints 200, then a blue colour block.
    std::vector<std::uint8_t> bc3 = {200, 200, 0, 0, 0, 0, 0, 0, 0x1F, 0x00, 0x00, 0x00, 0, 0, 0, 0};
    // As with DXT2 and DXT3, this pair must read back alike. The colour endpoint 0x001F is full
    // blue.
    rows.push_back({"DXT4", Code(FourCC("DXT4")), bc3, {0.0f, 0.0f, 1.0f, 200 / 255.0f}});
    rows.push_back({"DXT5", Code(FourCC("DXT5")), bc3, {0.0f, 0.0f, 1.0f, 200 / 255.0f}});
    std::vector<std::uint8_t> bc5 = bc4;
    // BC5 is two BC4 blocks in a row, the first for red and the second for green.
    bc5.insert(bc5.end(), {64, 64, 0, 0, 0, 0, 0, 0});
    rows.push_back({"BC5U", Code(FourCC("BC5U")), bc5, {128 / 255.0f, 64 / 255.0f, 0.0f, 1.0f}});
    rows.push_back({"ATI2", Code(FourCC("ATI2")), bc5, {128 / 255.0f, 64 / 255.0f, 0.0f, 1.0f}});
    // The second block's endpoints are 0xC0, which is -64 as a signed byte, so green has to come
    // out negative.
    rows.push_back({"BC5S",
                    Code(FourCC("BC5S")),
                    {64, 64, 0, 0, 0, 0, 0, 0, 0xC0, 0xC0, 0, 0, 0, 0, 0, 0},
                    {64 / 127.0f, -64 / 127.0f, 0.0f, 1.0f}});
    // The seven-bit endpoints double on decoding: 100, 50 and 25 give 200, 100 and 50. Alpha 127
    // gives 254, the highest value possible with a low bit of 0.
    rows.push_back({"BC7",
                    DdsWriter::Dx10(98, 4, 4),
                    Bc7Solid(100, 50, 25, 127),
                    {200 / 255.0f, 100 / 255.0f, 50 / 255.0f, 254 / 255.0f}});
    return rows;
}

// Gives each test its own device and full-screen vertex shader, and fails the test at the end if
// the device counted a GL error, even when all pixels matched.
class DdsTexture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = Kiv::Gpu::Test::MakeDevice();
        // A fatal failure here leaves SetUp before the device is dereferenced, and gtest then
        // skips the test body.
        ASSERT_NE(device, nullptr);
        vs = Kiv::Gpu::Test::MakeShader(*device, ShaderStage::Vertex, Kiv::Gpu::Test::FullScreenVs);
    }
    void TearDown() override
    {
        // TearDown still runs after a failed SetUp, so the device may be null here.
        if (device)
        {
            EXPECT_EQ(device->GlErrorCount(), 0u) << device->LastGlError();
        }
    }
    // Draws `view` into a 4x4 float target and returns its pixels.
    std::vector<float> Fetch(ShaderResourceView* view, const char* ps)
    {
        // A float target keeps negative values and full precision; a normalized unsigned one would
        // clamp the -1 that the signed rows expect.
        Kiv::Gpu::Test::Target target = Kiv::Gpu::Test::MakeTarget(*device, 4, 4, Format::R32G32B32A32_Float);
        auto pixel = Kiv::Gpu::Test::MakeShader(*device, ShaderStage::Pixel, ps);
        DeviceContext& ctx = device->ImmediateContext();
        Kiv::Gpu::Test::BindTarget(ctx, target);
        ctx.SetShader(ShaderStage::Vertex, vs.get());
        ctx.SetShader(ShaderStage::Pixel, pixel.get());
        ShaderResourceView* views[] = {view};
        ctx.SetShaderResources(ShaderStage::Pixel, 0, 1, views);
        ctx.SetPrimitiveTopology(PrimitiveTopology::TriangleList);
        ctx.Draw(3, 0);
        // Comes before target and pixel go out of scope, so the next Fetch starts without this
        // call's bindings.
        ctx.ClearState();
        const std::vector<std::uint8_t> bytes = Kiv::Gpu::Test::ReadPixels(*device, *target.texture);
        // Four floats for each of 16 pixels makes 64. The bytes are copied rather than cast, which
        // avoids aliasing and alignment trouble.
        std::vector<float> out(bytes.size() / sizeof(float));
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
        return out;
    }

    // Declared before vs, so it is destroyed after it and the shader never outlives its device
    // through this fixture.
    std::unique_ptr<Device> device;
    std::shared_ptr<Shader> vs;
};

TEST_F(DdsTexture, EveryMappedFormatReadsBackItsTexels)
{
    for (const Row& row : Rows())
    {
        const std::vector<std::uint8_t> file = DdsWriter::Build(row.description, row.data);
        std::shared_ptr<ShaderResourceView> view;
        // Only the view is requested; the texture output is passed as null. A failed assertion
        // ends the whole test, so rows after the first bad one are not tried.
        ASSERT_EQ(DdsReader::LoadFromMemory(device.get(), file.data(), file.size(), nullptr, &view),
                  HResult::Ok)
            << row.name << ": " << LastErrorMessage();
        const std::vector<float> pixels = Fetch(view.get(), FetchPs);
        // Guards the indexing below, which reads up to element 63.
        ASSERT_EQ(pixels.size(), 64u) << row.name;
        for (std::size_t i = 0; i < 16; ++i)
        {
            for (std::size_t c = 0; c < 4; ++c)
            {
                // The tolerance of 0.01 allows about two and a half 8-bit steps, enough for
                // rounding in block decoders, but is smaller than one 5-bit step of 1 / 31.
                ASSERT_NEAR(pixels[i * 4 + c], row.expected[c], 0.01f)
                    << row.name << " pixel " << i << " channel " << c;
            }
        }
    }
}

// Checks for the specific NotSupported result and a view left null. The checks are not fatal, so
// all three codes are tried.
TEST_F(DdsTexture, FormatsWithoutAGlFormRefuseAsUnsupported)
{
    for (const char* code : {"RGBG", "GRGB", "YUY2"})
    {
        // Packs the first character into the lowest byte, so "RGBG" becomes 0x47424752. Each char
        // goes through uint8_t first so that a negative one could not sign-extend into the higher
        // bytes.
        const std::uint32_t fourCC = static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[0])) |
                                     (static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[1])) << 8) |
                                     (static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[2])) << 16) |
                                     (static_cast<std::uint32_t>(static_cast<std::uint8_t>(code[3])) << 24);
        // 32 bytes is 4x4 texels at two bytes each.
        const std::vector<std::uint8_t> file =
            DdsWriter::Build(Code(fourCC), std::vector<std::uint8_t>(32, 0));
        std::shared_ptr<ShaderResourceView> view;
        EXPECT_EQ(DdsReader::LoadFromMemory(device.get(), file.data(), file.size(), nullptr, &view),
                  HResult::NotSupported)
            << code;
        EXPECT_EQ(view, nullptr);
    }
}

TEST_F(DdsTexture, MipChainsAndCubeFacesLandInTheirSubresources)
{
    // 4x4 with three levels, each level a different grey.
    Description d = DdsWriter::Rgba8(4, 4);
    d.mipCount = 3;
    // Levels are stored largest first with nothing between them: 16, 4 and 1 texels, or 64 + 16 +
    // 4 = 84 bytes.
    std::vector<std::uint8_t> data = Repeat<std::uint8_t>({10, 10, 10, 255}, 16);
    const auto level1 = Repeat<std::uint8_t>({20, 20, 20, 255}, 4);
    const auto level2 = Repeat<std::uint8_t>({30, 30, 30, 255}, 1);
    data.insert(data.end(), level1.begin(), level1.end());
    data.insert(data.end(), level2.begin(), level2.end());
    const std::vector<std::uint8_t> file = DdsWriter::Build(d, data);
    std::shared_ptr<Texture> texture;
    ASSERT_EQ(DdsReader::LoadFromMemory(device.get(), file.data(), file.size(), &texture, nullptr),
              HResult::Ok);
    // The last argument selects the subresource, here the mip level. The bytes are compared
    // exactly, since RGBA8 needs no conversion.
    EXPECT_EQ(Kiv::Gpu::Test::ReadPixels(*device, *texture, 1), level1);
    EXPECT_EQ(Kiv::Gpu::Test::ReadPixels(*device, *texture, 2), level2);

    // A cube with a different colour per face; the view samples as a cube.
    Description cube = DdsWriter::Rgba8(2, 2);
    cube.caps2 = DdsWriter::Caps2Cubemap | DdsWriter::Caps2AllFaces;
    std::vector<std::uint8_t> faces;
    for (std::uint8_t face = 0; face < 6; ++face)
    {
        // Red runs from 0 to 200 in steps of 40, so it fits in a byte and identifies the face.
        const auto bytes = Repeat<std::uint8_t>({static_cast<std::uint8_t>(face * 40), 0, 0, 255}, 4);
        faces.insert(faces.end(), bytes.begin(), bytes.end());
    }
    const std::vector<std::uint8_t> cubeFile = DdsWriter::Build(cube, faces);
    std::shared_ptr<ShaderResourceView> view;
    ASSERT_EQ(DdsReader::LoadFromMemory(device.get(), cubeFile.data(), cubeFile.size(), nullptr, &view),
              HResult::Ok);
    const std::vector<float> pixels = Fetch(view.get(), FetchCubePs);
    // Face 1 holds 40. Its neighbours hold 0 and 80, far outside the tolerance, so a wrong face
    // order would fail.
    EXPECT_NEAR(pixels[0], 40 / 255.0f, 0.01f);
}

TEST_F(DdsTexture, CubeMipChainsKeepEveryFaceAndLevelApart)
{
    // 4x4 faces with three levels; each face and level has its own red value. The file holds a face's
    // levels before the next face's; the texture's subresources count the levels within a face.
    constexpr std::uint32_t Levels = 3;
    Description cube = DdsWriter::Rgba8(4, 4);
    cube.headerFlags |= DdsWriter::HeaderFlagMipCount;
    cube.mipCount = Levels;
    cube.caps |= DdsWriter::CapsComplex | DdsWriter::CapsMipmap;
    cube.caps2 = DdsWriter::Caps2Cubemap | DdsWriter::Caps2AllFaces;
    // Levels add at most 20, less than the 40 between faces, so all 18 values are distinct; the
    // largest is 5 * 40 + 2 * 10 = 220, which still fits in a byte.
    auto red = [](std::uint32_t face, std::uint32_t level)
    { return static_cast<std::uint8_t>(face * 40 + level * 10); };
    std::vector<std::uint8_t> data;
    for (std::uint32_t face = 0; face < 6; ++face)
    {
        // The edge halves with each level, 4, 2, 1, so every face adds 84 bytes and the six
        // together 504.
        for (std::uint32_t level = 0, edge = 4; level < Levels; ++level, edge /= 2)
        {
            const auto bytes = Repeat<std::uint8_t>({red(face, level), 0, 0, 255}, edge * edge);
            data.insert(data.end(), bytes.begin(), bytes.end());
        }
    }
    const std::vector<std::uint8_t> file = DdsWriter::Build(cube, data);
    std::shared_ptr<Texture> texture;
    std::shared_ptr<ShaderResourceView> view;
    // Asks for both outputs from one load: the texture for reading exact subresources, the view
    // for sampling.
    ASSERT_EQ(DdsReader::LoadFromMemory(device.get(), file.data(), file.size(), &texture, &view),
              HResult::Ok);
    for (std::uint32_t face = 0; face < 6; ++face)
    {
        for (std::uint32_t level = 0, edge = 4; level < Levels; ++level, edge /= 2)
        {
            // Face 2, level 1 is subresource 2 * 3 + 1 = 7 and must hold red 90. A reader that
            // swapped the face and level order would put other values there, or other sizes.
            EXPECT_EQ(Kiv::Gpu::Test::ReadPixels(*device, *texture, face * Levels + level),
                      Repeat<std::uint8_t>({red(face, level), 0, 0, 255}, edge * edge))
                << "face " << face << ", level " << level;
        }
    }
    // A cube view samples each level by its number.
    const std::vector<float> pixels = Fetch(view.get(), FetchCubeLevelsPs);
    // Expects 50 from face 1, level 1; the next line expects 100 from face 2, level 2. Adjacent
    // levels differ by 10 / 255, about 0.039, so a neighbouring level would fail too.
    EXPECT_NEAR(pixels[0], red(1, 1) / 255.0f, 0.01f);
    EXPECT_NEAR(pixels[1], red(2, 2) / 255.0f, 0.01f);

    // A file one texel short of its last face's last level is refused, not read past its end.
    const std::vector<std::uint8_t> cut(file.begin(), file.end() - 1);
    std::shared_ptr<Texture> none;
    // Any failure code is accepted here, but the output has to stay null.
    EXPECT_NE(DdsReader::LoadFromMemory(device.get(), cut.data(), cut.size(), &none, nullptr), HResult::Ok);
    EXPECT_EQ(none, nullptr);
}

}  // namespace
