// The DDS reader's tables and its refusals, on the GPU layer's null backend (same answers as GL).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "DdsWriter.h"
#include "engine/render/DdsReader.h"
#include "engine/render/InputElement.h"
#include "engine/render/MeshVertex.h"
#include "engine/render/Texture.h"
#include "platform/gpu/Gpu.h"

namespace
{

using DdsWriter::Description;
using DdsWriter::FourCC;

// ASSERT macros return void and cannot be used in a function with a result, so a failed creation
// is only recorded here. Callers therefore assert that the device is not null before using it.
std::unique_ptr<Kiv::Gpu::Device> NullDevice()
{
    Kiv::Gpu::DeviceDesc desc;
    desc.backend = Kiv::Gpu::BackendKind::Null;
    std::unique_ptr<Kiv::Gpu::Device> device;
    EXPECT_EQ(Kiv::Gpu::Device::Create(desc, &device), Kiv::Gpu::Result::Ok);
    return device;
}

// The layout gives no explicit offsets: an appended element starts where the one before it ends.
// The struct must keep the same order without padding, for example normal at 32 plus 12 bytes puts
// tangent at 44, and uv1 at 96 plus 8 bytes ends the vertex at 104.
TEST(VertexRecords, MeshVertexFieldsSitWhereTheLayoutAppendsThem)
{
    EXPECT_EQ(sizeof(MeshVertex), 104u);
    EXPECT_EQ(offsetof(MeshVertex, position), 0u);
    EXPECT_EQ(offsetof(MeshVertex, colour), 16u);
    EXPECT_EQ(offsetof(MeshVertex, normal), 32u);
    EXPECT_EQ(offsetof(MeshVertex, tangent), 44u);
    EXPECT_EQ(offsetof(MeshVertex, boneIds), 56u);
    EXPECT_EQ(offsetof(MeshVertex, skinWeights), 72u);
    EXPECT_EQ(offsetof(MeshVertex, uv0), 88u);
    EXPECT_EQ(offsetof(MeshVertex, uv1), 96u);

    // The per-vertex rows of the mesh layout add up to the vertex, the particle layout to 92 bytes.
    std::uint32_t meshBytes = 0;
    // Instance rows are summed apart because they are read from another buffer slot. Added to the
    // vertex rows they would give 168 bytes and match neither stride.
    std::uint32_t instanceBytes = 0;
    for (const InputElement& row : MeshInputLayout)
    {
        const std::uint32_t bits = DdsReader::FormatBits(static_cast<std::uint32_t>(row.format));
        (row.perInstance ? instanceBytes : meshBytes) += bits / 8;
    }
    EXPECT_EQ(meshBytes, 104u);
    EXPECT_EQ(instanceBytes, 64u);
    std::uint32_t particleBytes = 0;
    for (const InputElement& row : ParticleInputLayout)
    {
        EXPECT_FALSE(row.perInstance);
        particleBytes += DdsReader::FormatBits(static_cast<std::uint32_t>(row.format)) / 8;
    }
    EXPECT_EQ(particleBytes, 92u);

    // Spot checks of the converted rows: 4 must keep its integer format so that bone ids arrive as
    // whole numbers, 7 is a second set of the same semantic in slot 0, and 11 is an instance row
    // in slot 1. A step rate of 1 moves on once per instance; per-vertex rows need 0.
    const auto gpu = ToGpuInputElements(MeshInputLayout.data(), MeshInputLayout.size());
    ASSERT_EQ(gpu.size(), 12u);
    EXPECT_STREQ(gpu[4].semanticName, "BONEIDS");
    EXPECT_EQ(gpu[4].format, Kiv::Gpu::Format::R32G32B32A32_Uint);
    EXPECT_EQ(gpu[7].semanticIndex, 1u);
    EXPECT_EQ(gpu[7].inputSlot, 0u);
    EXPECT_EQ(gpu[7].inputSlotClass, Kiv::Gpu::InputClassification::PerVertex);
    EXPECT_EQ(gpu[7].instanceDataStepRate, 0u);
    EXPECT_EQ(gpu[11].semanticIndex, 3u);
    EXPECT_EQ(gpu[11].inputSlot, 1u);
    EXPECT_EQ(gpu[11].inputSlotClass, Kiv::Gpu::InputClassification::PerInstance);
    EXPECT_EQ(gpu[11].instanceDataStepRate, 1u);
    EXPECT_EQ(gpu[11].alignedByteOffset, Kiv::Gpu::AppendAligned);
}

TEST(TextureRecord, StartsWithAZeroViewportOfDepthOneAndNoObjects)
{
    // No initialiser is given, so the values checked below come from the type's own defaults.
    const Texture texture;
    EXPECT_EQ(texture.viewport.width, 0.0f);
    EXPECT_EQ(texture.viewport.height, 0.0f);
    EXPECT_EQ(texture.viewport.maxDepth, 1.0f);
    EXPECT_EQ(texture.resource, nullptr);
    EXPECT_EQ(texture.shaderResourceView, nullptr);
    for (float c : texture.clearColour)
    {
        EXPECT_EQ(c, 0.0f);
    }
}

TEST(DdsReader, LegacyPixelFormatsMapToTheirFormats)
{
    struct Row
    {
        // The columns are the flags, the bit count, the four channel masks, the four-character
        // code and the expected format number, where 0 stands for no match.
        std::uint32_t flags, bits, r, g, b, a, fourCC, format;
    };
    constexpr std::uint32_t Rgb = DdsWriter::PixelFlagRgb, Lum = DdsWriter::PixelFlagLuminance,
                            Alpha = DdsWriter::PixelFlagAlpha, Bump = DdsWriter::PixelFlagBumpDuDv,
                            Cc = DdsWriter::PixelFlagFourCC;
    // Masks separate rows with equal flags and width: with 32 bits, red in 0xFF gives 28, red in
    // 0xFF0000 gives 87, and the same without an alpha mask gives 88. For 8-bit alpha the mask
    // does not matter, as the odd 0x12345 shows. DXT2 shares 74 with DXT3, and DXT4 shares 77 with
    // DXT5, so the format alone cannot tell premultiplied alpha. The code field may also hold a
    // plain number, such as 36 or 113.
    const Row rows[] = {
        {Rgb, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, 0, 28},
        {Rgb, 32, 0xFFFF, 0xFFFF0000, 0, 0, 0, 35},
        {Rgb, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, 0, 24},
        {Rgb, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0, 87},
        {Rgb, 32, 0xFF0000, 0xFF00, 0xFF, 0, 0, 88},
        {Rgb, 32, 0xFFFFFFFF, 0, 0, 0, 0, 41},
        {Rgb, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, 0, 86},
        {Rgb, 16, 0xF800, 0x7E0, 0x1F, 0, 0, 85},
        {Rgb, 16, 0xF00, 0xF0, 0xF, 0xF000, 0, 115},
        {Rgb, 16, 0xFF, 0, 0, 0xFF00, 0, 49},
        {Rgb, 16, 0xFFFF, 0, 0, 0, 0, 56},
        {Rgb, 8, 0xFF, 0, 0, 0, 0, 61},
        {Lum, 8, 0xFF, 0, 0, 0, 0, 61},
        {Lum, 8, 0xFF, 0, 0, 0xFF00, 0, 49},
        {Lum, 16, 0xFFFF, 0, 0, 0, 0, 56},
        {Lum, 16, 0xFF, 0, 0, 0xFF00, 0, 49},
        {Alpha, 8, 0, 0, 0, 0x12345, 0, 65},
        {Bump, 16, 0xFF, 0xFF00, 0, 0, 0, 51},
        {Bump, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, 0, 31},
        {Bump, 32, 0xFFFF, 0xFFFF0000, 0, 0, 0, 37},
        {Cc, 0, 0, 0, 0, 0, FourCC("DXT1"), 71},
        {Cc, 0, 0, 0, 0, 0, FourCC("DXT2"), 74},
        {Cc, 0, 0, 0, 0, 0, FourCC("DXT3"), 74},
        {Cc, 0, 0, 0, 0, 0, FourCC("DXT4"), 77},
        {Cc, 0, 0, 0, 0, 0, FourCC("DXT5"), 77},
        {Cc, 0, 0, 0, 0, 0, FourCC("ATI1"), 80},
        {Cc, 0, 0, 0, 0, 0, FourCC("BC4U"), 80},
        {Cc, 0, 0, 0, 0, 0, FourCC("BC4S"), 81},
        {Cc, 0, 0, 0, 0, 0, FourCC("ATI2"), 83},
        {Cc, 0, 0, 0, 0, 0, FourCC("BC5U"), 83},
        {Cc, 0, 0, 0, 0, 0, FourCC("BC5S"), 84},
        {Cc, 0, 0, 0, 0, 0, FourCC("RGBG"), 68},
        {Cc, 0, 0, 0, 0, 0, FourCC("GRGB"), 69},
        {Cc, 0, 0, 0, 0, 0, FourCC("YUY2"), 107},
        {Cc, 0, 0, 0, 0, 0, 36, 11},
        {Cc, 0, 0, 0, 0, 0, 110, 13},
        {Cc, 0, 0, 0, 0, 0, 111, 54},
        {Cc, 0, 0, 0, 0, 0, 112, 34},
        {Cc, 0, 0, 0, 0, 0, 113, 10},
        {Cc, 0, 0, 0, 0, 0, 114, 41},
        {Cc, 0, 0, 0, 0, 0, 115, 16},
        {Cc, 0, 0, 0, 0, 0, 116, 2},
        // Not listed: no format.
        {Rgb, 24, 0xFF0000, 0xFF00, 0xFF, 0, 0, 0},
        {Rgb, 32, 0xFF, 0xFF00, 0xFF0000, 0x1, 0, 0},
        {Lum, 32, 0xFF, 0, 0, 0, 0, 0},
        {Alpha, 16, 0, 0, 0, 0, 0, 0},
        {Cc, 0, 0, 0, 0, 0, FourCC("DXT9"), 0},
        {0, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, 0, 0},
        // RGB is tested before the four-character code.
        {Rgb | Cc, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, FourCC("DXT1"), 28},
    };
    for (const Row& row : rows)
    {
        DdsReader::PixelFormat pf;
        pf.flags = row.flags;
        pf.bitCount = row.bits;
        pf.rMask = row.r;
        pf.gMask = row.g;
        pf.bMask = row.b;
        pf.aMask = row.a;
        pf.fourCC = row.fourCC;
        EXPECT_EQ(DdsReader::FormatFromPixelFormat(pf), row.format)
            << "flags " << row.flags << " bits " << row.bits << " fourCC " << row.fourCC;
    }
}

TEST(DdsReader, FormatBitsAndSurfaceSizes)
{
    struct Bits
    {
        std::uint32_t format, bits;
    };
    // Block formats count as an average per pixel: format 71 has 4 bits, so its block of 16 pixels
    // takes 8 bytes. Numbers without a usable size, here 0, 116 and 130, give 0.
    const Bits bits[] = {{0, 0},    {2, 128},  {6, 96},   {10, 64}, {24, 32}, {28, 32},  {49, 16},
                         {61, 8},   {65, 8},   {66, 1},   {71, 4},  {74, 8},  {77, 8},   {80, 4},
                         {83, 8},   {85, 16},  {87, 32},  {95, 8},  {98, 8},  {103, 12}, {104, 24},
                         {110, 12}, {114, 16}, {115, 16}, {116, 0}, {130, 0}};
    for (const Bits& b : bits)
    {
        EXPECT_EQ(DdsReader::FormatBits(b.format), b.bits) << "format " << b.format;
    }

    struct Size
    {
        std::uint32_t width, height, format;
        HRESULT result;
        std::uint64_t rowBytes, rows, bytes;
    };
    // Block formats round both sides up to whole blocks: 5x9 in format 77 is 2 blocks of 16 bytes
    // by 3 rows, 96 bytes. Formats 68 and 108 round the width up to pairs, so 3 pixels take two
    // groups. Format 103 adds half as many rows again for its second plane, 4 + 2 = 6, which is
    // why height 3 is refused. Format 110 rounds the width up to a multiple of four and doubles
    // the rows: 5x2 gives 8 bytes by 4 rows.
    const Size sizes[] = {
        {4, 4, 71, HResult::Ok, 8, 1, 8},        {1, 1, 71, HResult::Ok, 8, 1, 8},
        {5, 9, 77, HResult::Ok, 32, 3, 96},      {8, 4, 98, HResult::Ok, 32, 1, 32},
        {3, 2, 28, HResult::Ok, 12, 2, 24},      {3, 1, 85, HResult::Ok, 6, 1, 6},
        {3, 2, 68, HResult::Ok, 8, 2, 16},       {3, 2, 108, HResult::Ok, 16, 2, 32},
        {5, 2, 110, HResult::Ok, 8, 4, 32},      {4, 4, 103, HResult::Ok, 4, 6, 24},
        {4, 4, 104, HResult::Ok, 8, 6, 48},      {4, 3, 103, HResult::InvalidArg, 0, 0, 0},
        {4, 4, 0, HResult::InvalidArg, 0, 0, 0}, {4, 4, 200, HResult::InvalidArg, 0, 0, 0},
    };
    for (const Size& s : sizes)
    {
        DdsReader::Surface surface;
        EXPECT_EQ(DdsReader::SurfaceSize(s.width, s.height, s.format, &surface), s.result)
            << "format " << s.format;
        // These checks run for refused sizes too, whose rows expect zeros: a refusal must not
        // leave partial sizes behind.
        EXPECT_EQ(surface.rowBytes, s.rowBytes) << "format " << s.format;
        EXPECT_EQ(surface.rowCount, s.rows) << "format " << s.format;
        EXPECT_EQ(surface.byteSize, s.bytes) << "format " << s.format;
    }
}

// Each case changes a valid 4x4 RGBA8 file (or its DX10 form) and expects the reader's answer.
TEST(DdsReader, BrokenOrRefusedFilesGiveTheirResults)
{
    auto device = NullDevice();
    ASSERT_NE(device, nullptr);
    const std::vector<std::uint8_t> pixels(4 * 4 * 4, 0x7F);
    const Description rgba = DdsWriter::Rgba8(4, 4);
    const Description dx10 = DdsWriter::Dx10(28, 4, 4);

    struct Case
    {
        const char* name;
        Description description;
        // Counts the image bytes placed after the headers. It is set apart from the description so
        // that a file can hold less than its header promises.
        std::size_t dataBytes;
        HRESULT result;
    };
    std::vector<Case> cases;
    // The two unchanged files must load; otherwise a refusal further down could not be put down to
    // the one thing its case changes.
    cases.push_back({"valid legacy", rgba, pixels.size(), HResult::Ok});
    cases.push_back({"valid dx10", dx10, pixels.size(), HResult::Ok});
    {
        Description d = rgba;
        // The DDS magic is 0x20534444, so only the lowest byte is off by one.
        d.magic = 0x20534445;
        cases.push_back({"wrong magic", d, pixels.size(), HResult::Fail});
    }
    {
        Description d = rgba;
        // A DDS header states its own size, which must be 124.
        d.headerSize = 120;
        cases.push_back({"header size", d, pixels.size(), HResult::Fail});
    }
    {
        Description d = rgba;
        // The pixel format block states its size as well, which must be 32.
        d.pixelFormatSize = 24;
        cases.push_back({"pixel format size", d, pixels.size(), HResult::Fail});
    }
    // One byte short of the 64 needed. Missing image data has its own result, HandleEof, while a
    // broken header gives Fail.
    cases.push_back({"data stops inside the image", rgba, pixels.size() - 1, HResult::HandleEof});
    {
        Description d = rgba;
        d.mipCount = 3;  // 64 + 16 + 4 bytes needed
        // The file holds 80 of the 84 bytes: the first two levels fit and the last one is missing.
        cases.push_back({"data stops inside the mip chain", d, pixels.size() + 16, HResult::HandleEof});
    }
    {
        Description d = rgba;
        // A side of 16384 halves down to 1 in 15 levels, so 16 is one too many. The data would be
        // too short as well, so NotSupported rather than HandleEof shows that the count is judged
        // before the data is measured.
        d.mipCount = 16;
        cases.push_back({"mip count 16", d, pixels.size(), HResult::NotSupported});
    }
    {
        Description d = rgba;
        // One above the largest side allowed. A row would need 65540 bytes and the file has 64, so
        // here too the limit must be tested before the length.
        d.width = 16385;
        d.height = 1;
        cases.push_back({"width 16385", d, pixels.size(), HResult::NotSupported});
    }
    {
        Description d = rgba;
        // At 4 bytes a pixel this comes to nearly 2^66 bytes, which wraps in 64-bit arithmetic.
        // The sides have to be refused before a product of them is relied on.
        d.width = 0xFFFFFFFF;
        d.height = 0xFFFFFFFF;
        cases.push_back({"lying size", d, pixels.size(), HResult::NotSupported});
    }
    {
        Description d = rgba;
        d.width = 16384;
        // The image would take 2^30 bytes. HandleEof is expected, so the sides pass and the length
        // check is what stops the load.
        d.height = 16384;  // allowed size, but the file holds 64 bytes
        cases.push_back({"size beyond the data", d, pixels.size(), HResult::HandleEof});
    }
    {
        Description d = rgba;
        // Only two of the six face bits are set. The data is enough for six faces, so the flags
        // alone bring the refusal.
        d.caps2 = DdsWriter::Caps2Cubemap | 0x400 | 0x800;
        cases.push_back({"cube without all faces", d, pixels.size() * 6, HResult::NotSupported});
    }
    {
        Description d = rgba;
        // The same header is used twice: 320 bytes of data fall one face short, and 384 bytes
        // load.
        d.caps2 = DdsWriter::Caps2Cubemap | DdsWriter::Caps2AllFaces;
        cases.push_back({"cube with five faces of data", d, pixels.size() * 5, HResult::HandleEof});
        cases.push_back({"cube", d, pixels.size() * 6, HResult::Ok});
    }
    {
        Description d = rgba;
        d.pixelFlags = DdsWriter::PixelFlagRgb;
        d.bitCount = 24;
        cases.push_back({"unlisted pixel format", d, pixels.size(), HResult::NotSupported});
    }
    {
        Description d = rgba;
        d.pixelFlags = DdsWriter::PixelFlagFourCC;
        // FormatFromPixelFormat maps RGBG to 68, so this refusal comes from a later step than the
        // one for an unlisted pixel format.
        d.fourCC = FourCC("RGBG");
        cases.push_back({"format the device cannot hold", d, pixels.size(), HResult::NotSupported});
    }
    {
        Description d = dx10;
        // A count of zero contradicts itself and gives InvalidData, unlike a well-formed request
        // that is merely refused with NotSupported.
        d.arraySize = 0;
        cases.push_back({"array size 0", d, pixels.size(), HResult::InvalidData});
    }
    for (std::uint32_t format : {111u, 112u, 113u, 114u, 0u, 120u})
    {
        Description d = dx10;
        d.dxgiFormat = format;
        cases.push_back({"refused dxgi format", d, pixels.size(), HResult::NotSupported});
    }
    {
        Description d = dx10;
        d.dxgiFormat = 107;
        // YUY2 stores pixels in pairs, so a width of 3 would split one. SurfaceSize rounds such a
        // width up for formats 68 and 108, but loading a file refuses it.
        d.width = 3;
        cases.push_back({"odd-width YUY2", d, pixels.size(), HResult::NotSupported});
    }
    {
        Description d = dx10;
        d.dxgiFormat = 103;
        // A 4x4 slice of format 103 needs 24 bytes and the file has 64, so the refusal comes from
        // joining this format with a volume, not from the length.
        d.resourceDimension = 4;
        d.headerFlags |= DdsWriter::HeaderFlagVolume;
        cases.push_back({"NV12 volume", d, pixels.size(), HResult::NotSupported});
    }
    {
        Description d = dx10;
        // The height is still 4 from the base description, which a 1D texture cannot have.
        d.resourceDimension = 2;
        cases.push_back({"1D with a height", d, pixels.size(), HResult::InvalidData});
    }
    {
        // One description is changed in steps: without the volume flag it contradicts itself, with
        // the flag but two array slices it is refused, and with one slice it loads. The data is
        // doubled for the two slices so that its length cannot be the reason.
        Description d = dx10;
        d.resourceDimension = 4;
        d.depth = 1;
        cases.push_back({"3D without the volume flag", d, pixels.size(), HResult::InvalidData});
        d.headerFlags |= DdsWriter::HeaderFlagVolume;
        d.arraySize = 2;
        cases.push_back({"3D with array size 2", d, pixels.size() * 2, HResult::NotSupported});
        d.arraySize = 1;
        cases.push_back({"3D", d, pixels.size(), HResult::Ok});
    }
    {
        Description d = dx10;
        d.resourceDimension = 5;
        cases.push_back({"unknown dimension", d, pixels.size(), HResult::NotSupported});
    }
    {
        Description d = dx10;
        // An image without width needs no bytes, so the length check would let it pass and a test
        // of its own has to refuse it.
        d.width = 0;
        cases.push_back({"zero width", d, pixels.size(), HResult::InvalidData});
    }

    for (const Case& c : cases)
    {
        // Starts from the 64 bytes and is then cut or extended with the same value, so a short
        // file truly ends early.
        std::vector<std::uint8_t> data(pixels.begin(), pixels.end());
        data.resize(c.dataBytes, 0x7F);
        // The exact-size copy lets the address sanitizer catch any read past the end.
        const std::vector<std::uint8_t> bytes = DdsWriter::Build(c.description, data);
        auto exact = std::make_unique<std::uint8_t[]>(bytes.size());
        std::memcpy(exact.get(), bytes.data(), bytes.size());
        std::shared_ptr<Kiv::Gpu::ShaderResourceView> view;
        const HRESULT result =
            DdsReader::LoadFromMemory(device.get(), exact.get(), bytes.size(), nullptr, &view);
        EXPECT_EQ(result, c.result) << c.name;
        // A view must come back exactly when the load succeeds, so a refusal may not hand out a
        // half-made one.
        EXPECT_EQ(view != nullptr, c.result == HResult::Ok) << c.name;
    }
}

TEST(DdsReader, ShortFilesAndMissingInputsAreRefusedBeforeReading)
{
    auto device = NullDevice();
    ASSERT_NE(device, nullptr);
    const std::vector<std::uint8_t> file = DdsWriter::Build(DdsWriter::Rgba8(1, 1), {1, 2, 3, 4});
    std::shared_ptr<Kiv::Gpu::ShaderResourceView> view;
    std::shared_ptr<Kiv::Gpu::Texture> texture;
    // The magic and the header take 128 bytes together: the sizes are an empty file, the magic
    // alone, and one byte less than the full header.
    for (std::size_t size : {std::size_t{0}, std::size_t{4}, std::size_t{127}})
    {
        // The extra byte keeps the array from having zero length for the empty file. The size
        // passed to the reader leaves it out.
        auto exact = std::make_unique<std::uint8_t[]>(size + 1);
        std::memcpy(exact.get(), file.data(), size);
        EXPECT_EQ(DdsReader::LoadFromMemory(device.get(), exact.get(), size, nullptr, &view), HResult::Fail)
            << size;
    }
    // A DX10 file shorter than its extension header.
    const std::vector<std::uint8_t> dx10 = DdsWriter::Build(DdsWriter::Dx10(28, 1, 1), {});
    // The extension header adds 20 bytes, for 148 in all. The sizes end right before it and one
    // byte before its end.
    for (std::size_t size : {std::size_t{128}, std::size_t{147}})
    {
        auto exact = std::make_unique<std::uint8_t[]>(size);
        std::memcpy(exact.get(), dx10.data(), size);
        EXPECT_EQ(DdsReader::LoadFromMemory(device.get(), exact.get(), size, nullptr, &view), HResult::Fail)
            << size;
    }
    // The file itself is valid, so the null argument is the only reason for each of these three
    // refusals. Either output may be left out, but not both.
    EXPECT_EQ(DdsReader::LoadFromMemory(nullptr, file.data(), file.size(), nullptr, &view),
              HResult::InvalidArg);
    EXPECT_EQ(DdsReader::LoadFromMemory(device.get(), nullptr, file.size(), nullptr, &view),
              HResult::InvalidArg);
    EXPECT_EQ(DdsReader::LoadFromMemory(device.get(), file.data(), file.size(), nullptr, nullptr),
              HResult::InvalidArg);

    // Outputs are cleared first; both may be requested.
    view.reset();
    ASSERT_EQ(DdsReader::LoadFromMemory(device.get(), file.data(), file.size(), &texture, &view),
              HResult::Ok);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(view, nullptr);
    // The view has to refer to the very texture handed out beside it, not to a second one made
    // from the same data.
    EXPECT_EQ(view->GetResource(), texture.get());
    // Both pointers still hold the objects of the load above, so finding them null afterwards
    // proves that a failing call clears them.
    EXPECT_EQ(DdsReader::LoadFromMemory(device.get(), file.data(), 127, &texture, &view), HResult::Fail);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(view, nullptr);
}

TEST(DdsReader, ShapesAndAlphaModesComeFromTheHeaders)
{
    auto device = NullDevice();
    ASSERT_NE(device, nullptr);
    struct Case
    {
        const char* name;
        Description description;
        std::size_t dataBytes;
        Kiv::Gpu::TextureDimension dimension;
        // For cubes the array size counts faces, as the texture does, not cubes as the DX10 header
        // does.
        std::uint32_t arraySize, mipLevels, depth;
        bool cube;
        DdsReader::AlphaMode alpha;
    };
    std::vector<Case> cases;
    {
        Description d = DdsWriter::Rgba8(4, 4);
        d.mipCount = 0;  // 0 means one level
        cases.push_back({"2D", d, 64, Kiv::Gpu::TextureDimension::Texture2D, 1, 1, 1, false,
                         DdsReader::AlphaMode::Unknown});
        d.mipCount = 3;
        cases.push_back({"2D mips", d, 84, Kiv::Gpu::TextureDimension::Texture2D, 1, 3, 1, false,
                         DdsReader::AlphaMode::Unknown});
        // The description is reused, so the mip chain of the case before is set back to one level.
        // Two slices of 64 bytes then make the 128 expected.
        d.mipCount = 1;
        d.headerFlags |= DdsWriter::HeaderFlagVolume;
        d.depth = 2;
        cases.push_back({"volume", d, 128, Kiv::Gpu::TextureDimension::Texture3D, 1, 1, 2, false,
                         DdsReader::AlphaMode::Unknown});
    }
    {
        Description d = DdsWriter::Dx10(28, 4, 4);
        d.miscFlag = 0x4;
        // Two cubes of six faces make 12 array slices, and 64 * 12 = 768 bytes of data.
        d.arraySize = 2;
        // The DX10 header carries the alpha mode: 2 comes back as Premultiplied here, and 3 as
        // Opaque in the 1D case.
        d.miscFlags2 = 2;
        cases.push_back({"cube array", d, 64 * 12, Kiv::Gpu::TextureDimension::Texture2D, 12, 1, 1, true,
                         DdsReader::AlphaMode::Premultiplied});
        // A 1D texture needs a height of 1. Its row of 4 pixels takes 16 bytes, three times over
        // for the array.
        d = DdsWriter::Dx10(28, 4, 1);
        d.resourceDimension = 2;
        d.headerFlags &= ~0x2u;
        d.arraySize = 3;
        d.miscFlags2 = 3;
        cases.push_back({"1D array", d, 16 * 3, Kiv::Gpu::TextureDimension::Texture1D, 3, 1, 1, false,
                         DdsReader::AlphaMode::Opaque});
    }
    {
        Description d = DdsWriter::Rgba8(4, 4);
        d.pixelFlags = DdsWriter::PixelFlagFourCC;
        // DXT4 and DXT5 map to the same format, so the alpha mode has to be taken from the
        // four-character code. A 4x4 image is a single block of 16 bytes.
        d.fourCC = FourCC("DXT4");
        cases.push_back({"premultiplied BC3", d, 16, Kiv::Gpu::TextureDimension::Texture2D, 1, 1, 1, false,
                         DdsReader::AlphaMode::Premultiplied});
    }
    for (const Case& c : cases)
    {
        const std::vector<std::uint8_t> bytes =
            DdsWriter::Build(c.description, std::vector<std::uint8_t>(c.dataBytes, 9));
        std::shared_ptr<Kiv::Gpu::Texture> texture;
        // None of the cases expects Custom, so a load that never writes the alpha mode fails the
        // comparison below.
        DdsReader::AlphaMode alpha = DdsReader::AlphaMode::Custom;
        // The view is left out, which shows that the texture alone is enough of an output. A
        // failure ends the test here, because the texture is dereferenced below.
        ASSERT_EQ(
            DdsReader::LoadFromMemory(device.get(), bytes.data(), bytes.size(), &texture, nullptr, 0, &alpha),
            HResult::Ok)
            << c.name << ": " << Kiv::Gpu::LastErrorMessage();
        ASSERT_NE(texture, nullptr) << c.name;
        const Kiv::Gpu::TextureDesc& desc = texture->Desc();
        EXPECT_EQ(desc.dimension, c.dimension) << c.name;
        EXPECT_EQ(desc.arraySize, c.arraySize) << c.name;
        EXPECT_EQ(desc.mipLevels, c.mipLevels) << c.name;
        EXPECT_EQ(desc.depth, c.depth) << c.name;
        EXPECT_EQ(texture->IsCube(), c.cube) << c.name;
        EXPECT_EQ(desc.bindFlags, Kiv::Gpu::BindFlags::ShaderResource) << c.name;
        EXPECT_EQ(desc.usage, Kiv::Gpu::Usage::Default) << c.name;
        EXPECT_EQ(alpha, c.alpha) << c.name;
    }
}

}  // namespace
