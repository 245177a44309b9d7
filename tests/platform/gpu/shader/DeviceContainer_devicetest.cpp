// The engine's layer test shaders, compiled at build time into .cso files, made into shaders by the GPU
// layer (Device::CreateShaderFromContainer) and drawn with resources bound at Direct3D registers: every
// register must reach the variable declared at it, in every stage.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/gpu/Gpu.h"
#include "tests/platform/gpu/GpuTestHelpers.h"

namespace Kiv::Gpu
{
namespace
{

namespace GpuTest = Kiv::Gpu::Test;
using GpuTest::PixelAt;
using GpuTest::Rgba;

constexpr uint32_t Size = 32;
// Matches the targets the tests read, pixels[0] to pixels[6].
constexpr uint32_t Targets = 7;

std::vector<uint8_t> ReadContainer(const std::string& name)
{
    // Without KIV_BIN_DIR the path is relative to the working directory. A file that can't be
    // opened records a failure and yields an empty vector.
    const char* dir = std::getenv("KIV_BIN_DIR");
    const std::string path = std::string(dir ? dir : ".") + "/Assets/Shaders/" + name + ".cso";
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.good()) << path;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A failure here doesn't end the test, so each caller asserts that the pointers are set before
// Draw, which dereferences the vertex shader.
std::shared_ptr<Shader> LoadShader(Device& device, const std::string& name)
{
    const std::vector<uint8_t> bytes = ReadContainer(name);
    std::shared_ptr<Shader> shader;
    EXPECT_EQ(device.CreateShaderFromContainer(bytes.data(), bytes.size(), &shader), Result::Ok)
        << name << ": " << LastErrorMessage();
    return shader;
}

// The texel of every single-texel texture register: distinct per register.
Rgba RegisterColor(uint32_t reg)
{
    // Red carries the register number, so a wrong texel shows which register it came from: t67
    // gives {67, 80, 160, 255}.
    return {static_cast<uint8_t>(reg), 80, 160, 255};
}

// Bytes per buffer, indexed by register b0 to b14. SetUp divides by 4 to get the number of floats,
// so each size must be a multiple of 4 and large enough for the fields set there.
constexpr uint32_t BufferSizes[15] = {512, 144, 8192, 128, 1040, 16, 16, 16, 16, 528, 32, 16, 112, 656, 16};

// Holds one set of textures, samplers and constant buffers whose contents identify their register.
// SetUp creates them, Draw binds the same set to all three stages and returns the pixels of each
// target, and the tests compare these with the values that SetUp stored.
class DeviceContainerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device_ = GpuTest::MakeDevice();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use device_
        // without checking it.
        ASSERT_NE(device_, nullptr);
        for (uint32_t reg : {8u, 67u, 91u, 100u})
        {
            const Rgba color = RegisterColor(reg);
            textures_[reg] = MakeTexture(1, {color});
        }
        // Two different texels tell the address modes apart. With point filtering, a coordinate of
        // 1.25 clamps to the right texel but wraps to 0.25, the left one.
        textures_[2] = MakeTexture(2, {Rgba{10, 20, 30, 40}, Rgba{60, 70, 80, 90}});
        // s1 has no entry, so BindStage leaves that register alone.
        const struct
        {
            uint32_t reg;
            Filter filter;
            AddressMode address;
        } samplers[] = {{0, Filter::MinMagMipLinear, AddressMode::Wrap},
                        {2, Filter::MinMagMipLinear, AddressMode::Clamp},
                        {3, Filter::MinMagMipPoint, AddressMode::Clamp},
                        {4, Filter::MinMagMipPoint, AddressMode::Wrap}};
        for (const auto& s : samplers)
        {
            SamplerDesc desc;
            desc.filter = s.filter;
            desc.addressU = desc.addressV = desc.addressW = s.address;
            ASSERT_EQ(device_->CreateSampler(desc, &samplers_[s.reg]), Result::Ok) << LastErrorMessage();
        }
        // Buffer b# holds -(# + 1) everywhere but the fields set below: a buffer at the wrong register
        // gives 0 in a unorm target.
        for (uint32_t reg = 0; reg < 15; ++reg)
        {
            std::vector<float> words(BufferSizes[reg] / 4, -static_cast<float>(reg + 1));
            // Takes a byte offset, as the shader layout gives it, and turns it into a float index:
            // 140 becomes words[35], the last of b1's 36 floats. Nothing checks the range, so
            // offset and values must fit the buffer.
            auto set = [&](uint32_t offset, std::initializer_list<float> values)
            { std::memcpy(&words[offset / 4], values.begin(), values.size() * 4); };
            switch (reg)
            {
                // Scales x and y by a half and moves them by (0.5, 0.25), with the translation in
                // the last row. The 0.2 at byte 140 reads back as 0.2 * 255 = 51.
                case 1:  // World as rows of a row-vector matrix; ObjectParameter
                    set(0, {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.25f, 0, 1});
                    set(140, {0.2f});
                    break;
                // Lights are 128 bytes apart, so byte 140 is byte 12 of the second light. Using
                // the second element also makes the array stride count. 0.8 reads back as 204.
                case 4:  // Lights[1].Intensity
                    set(140, {0.8f});
                    break;
                // The values land at bytes 8 and 12, B before A. They differ, so swapped fields
                // show up as 51 against 102.
                case 7:  // EffectValueB, EffectValueA
                    set(8, {0.2f, 0.4f});
                    break;
                case 10:  // TintColor.b
                    set(8, {0.6f});
                    break;
                case 11:  // Health, Mana
                    set(0, {0.4f, 0.6f});
                    break;
                case 12:  // BakedLightColor.g
                    set(68, {0.2f});
                    break;
                case 13:  // FogDensity
                    set(644, {0.8f});
                    break;
                default:
                    break;
            }
            buffers_[reg] = GpuTest::MakeConstantBuffer(*device_, BufferSizes[reg], words.data());
        }
    }

    std::shared_ptr<ShaderResourceView> MakeTexture(uint32_t width, const std::vector<Rgba>& texels)
    {
        TextureDesc desc;
        desc.width = width;
        desc.height = 1;
        desc.format = Format::R8G8B8A8_Unorm;
        desc.bindFlags = BindFlags::ShaderResource;
        // The row pitch is 4 bytes per texel, and texels must hold width entries because the
        // height is 1.
        SubresourceData init{texels.data(), width * 4, 0};
        std::shared_ptr<Texture> texture;
        EXPECT_EQ(device_->CreateTexture(desc, &init, &texture), Result::Ok) << LastErrorMessage();
        std::shared_ptr<ShaderResourceView> view;
        EXPECT_EQ(device_->CreateShaderResourceView(texture, nullptr, &view), Result::Ok)
            << LastErrorMessage();
        return view;
    }

    void BindStage(ShaderStage stage)
    {
        DeviceContext& context = device_->ImmediateContext();
        for (uint32_t reg = 0; reg < 15; ++reg)
        {
            // Registers are bound one at a time, since the texture and sampler registers have
            // gaps. The setters take an array of pointers, so the address of a local pointer
            // serves as an array of one.
            Buffer* buffer = buffers_[reg].get();
            context.SetConstantBuffers(stage, reg, 1, &buffer);
        }
        for (auto& [reg, view] : textures_)
        {
            ShaderResourceView* raw = view.get();
            context.SetShaderResources(stage, reg, 1, &raw);
        }
        for (auto& [reg, sampler] : samplers_)
        {
            Sampler* raw = sampler.get();
            context.SetSamplers(stage, reg, 1, &raw);
        }
    }

    // Draws the quad through the stages into seven targets and reads them back.
    std::vector<std::vector<uint8_t>> Draw(Shader* vs, Shader* gs, Shader* ps)
    {
        DeviceContext& context = device_->ImmediateContext();
        std::vector<GpuTest::Target> targets;
        // These raw pointers refer to views owned through targets, which must therefore outlive
        // the draw.
        RenderTargetView* views[Targets] = {};
        // Pixels the quad doesn't cover stay at zero in all four channels, which the tests use to
        // check where it lands.
        const float clear[4] = {0, 0, 0, 0};
        for (uint32_t i = 0; i < Targets; ++i)
        {
            targets.push_back(GpuTest::MakeTarget(*device_, Size, Size));
            views[i] = targets.back().rtv.get();
            context.ClearRenderTargetView(views[i], clear);
        }
        EXPECT_EQ(context.SetRenderTargets(Targets, views, nullptr), Result::Ok) << LastErrorMessage();
        const Viewport viewport{0, 0, static_cast<float>(Size), static_cast<float>(Size), 0, 1};
        context.SetViewports(1, &viewport);

        // Position takes 12 bytes and the appended texture coordinate starts at byte 12, so a
        // vertex is 20 bytes, the stride of 5 floats set below. The two must change together.
        const InputElementDesc elements[] = {
            {"POSITION", 0, Format::R32G32B32_Float, 0, AppendAligned, InputClassification::PerVertex, 0},
            {"TEXCOORD", 0, Format::R32G32_Float, 0, AppendAligned, InputClassification::PerVertex, 0},
        };
        std::shared_ptr<InputLayout> layout;
        EXPECT_EQ(device_->CreateInputLayout(elements, 2, *vs, &layout), Result::Ok) << LastErrorMessage();
        // Strip order is top left, top right, bottom left, bottom right, with texture coordinates
        // running from (0, 0) at the top left to (1, 1) at the bottom right.
        const float vertices[] = {-1, 1, 0, 0, 0, 1, 1, 0, 1, 0, -1, -1, 0, 0, 1, 1, -1, 0, 1, 1};
        BufferDesc vbDesc;
        vbDesc.byteWidth = sizeof(vertices);
        vbDesc.usage = Usage::Immutable;
        vbDesc.bindFlags = BindFlags::VertexBuffer;
        SubresourceData init{vertices, 0, 0};
        std::shared_ptr<Buffer> vertexBuffer;
        EXPECT_EQ(device_->CreateBuffer(vbDesc, &init, &vertexBuffer), Result::Ok) << LastErrorMessage();
        RasterizerDesc rd;
        // With culling off, the result doesn't depend on the winding that the vertex or geometry
        // stage produces.
        rd.cullMode = CullMode::None;
        std::shared_ptr<RasterizerState> noCull;
        EXPECT_EQ(device_->CreateRasterizerState(rd, &noCull), Result::Ok);

        context.SetRasterizerState(noCull.get());
        context.SetInputLayout(layout.get());
        Buffer* vb = vertexBuffer.get();
        const uint32_t stride = 5 * sizeof(float);
        const uint32_t offset = 0;
        context.SetVertexBuffers(0, 1, &vb, &stride, &offset);
        context.SetPrimitiveTopology(PrimitiveTopology::TriangleStrip);
        context.SetShader(ShaderStage::Vertex, vs);
        // gs is null in the tests that draw without a geometry stage.
        context.SetShader(ShaderStage::Geometry, gs);
        context.SetShader(ShaderStage::Pixel, ps);
        for (ShaderStage stage : {ShaderStage::Vertex, ShaderStage::Geometry, ShaderStage::Pixel})
        {
            BindStage(stage);
        }
        context.Draw(4, 0);

        std::vector<std::vector<uint8_t>> pixels;
        for (const GpuTest::Target& target : targets)
        {
            pixels.push_back(GpuTest::ReadPixels(*device_, *target.texture));
        }
        // Asked after the readback, so errors from drawing and from reading the targets both
        // count.
        EXPECT_EQ(device_->GlErrorCount(), 0u) << device_->LastGlError();
        // Unbinds everything before the targets, layout and vertex buffer created here go out of
        // scope.
        context.ClearState();
        return pixels;
    }

    static void ExpectColor(const Rgba& actual, const Rgba& expected, const char* what)
    {
        for (int c = 0; c < 4; ++c)
        {
            // One step of tolerance per channel allows for rounding when floats are stored as
            // 8-bit values.
            EXPECT_NEAR(actual[c], expected[c], 1) << what << " channel " << c;
        }
    }

    // Declared first so that it is destroyed last, after the views, samplers and buffers made from
    // it.
    std::unique_ptr<Device> device_;
    std::map<uint32_t, std::shared_ptr<ShaderResourceView>> textures_;
    std::map<uint32_t, std::shared_ptr<Sampler>> samplers_;
    std::shared_ptr<Buffer> buffers_[15];
};

TEST_F(DeviceContainerTest, EveryRegisterReachesItsVariableInVertexAndPixelStages)
{
    auto vs = LoadShader(*device_, "LayerTest_VS");
    auto ps = LoadShader(*device_, "LayerTest_PS");
    ASSERT_TRUE(vs && ps);
    const auto pixels = Draw(vs.get(), nullptr, ps.get());
    // This pixel lies inside the transformed quad, which covers columns 16 to 31 and rows 4 to 19.
    const uint32_t x = 24, y = 10;
    ExpectColor(PixelAt(pixels[0], Size, x, y), {60, 70, 80, 90}, "t2 with s3 (point clamp): right texel");
    ExpectColor(PixelAt(pixels[1], Size, x, y), {10, 20, 30, 40}, "t2 with s4 (point wrap): left texel");
    ExpectColor(PixelAt(pixels[2], Size, x, y), RegisterColor(67), "t67 with s0");
    ExpectColor(PixelAt(pixels[3], Size, x, y), RegisterColor(100), "t100 by Load");
    // The channels are 0.2, 0.4, 0.6 and 0.8 times 255, one from each buffer in the order named. A
    // buffer at the wrong register would give 0, its filler being negative.
    ExpectColor(PixelAt(pixels[4], Size, x, y), {51, 102, 153, 204}, "b12, b7, b10, b4 in the pixel stage");
    ExpectColor(PixelAt(pixels[5], Size, x, y), RegisterColor(8), "t8 with s2 in the vertex stage");
    ExpectColor(PixelAt(pixels[6], Size, x, y), {51, 102, 153, 255}, "b1 and b11 in the vertex stage");
}

TEST_F(DeviceContainerTest, RowMajorWorldMatrixMultipliesAsRowVectors)
{
    auto vs = LoadShader(*device_, "LayerTest_VS");
    auto ps = LoadShader(*device_, "LayerTest_PS");
    ASSERT_TRUE(vs && ps);
    const auto pixels = Draw(vs.get(), nullptr, ps.get());
    // mul(v, World): the quad covers x in [0, 1], y in [-0.25, 0.75]: columns 16-31, rows 4-19 from the top.
    EXPECT_TRUE(GpuTest::MatchesImage(
        pixels[6], Size, Size,
        [](uint32_t x, uint32_t y) -> std::optional<Rgba>
        {
            // x' = 0.5x + 0.5 maps -1..1 to 0..1, and y' = 0.5y + 0.25 maps it to -0.25..0.75. On
            // 32 pixels the left edge is (0 + 1) / 2 * 32 = 16 and the top is (1 - 0.75) / 2 * 32
            // = 4. Read as its transpose, the matrix would put the translation into w and change
            // the shape.
            const bool covered = x >= 16 && y >= 4 && y < 20;
            return covered ? Rgba{51, 102, 153, 255} : Rgba{0, 0, 0, 0};
        },
        1));
}

TEST_F(DeviceContainerTest, GeometryStageReadsItsOwnRegisters)
{
    auto vs = LoadShader(*device_, "LayerTest_VS");
    auto gs = LoadShader(*device_, "LayerTest_GS");
    auto ps = LoadShader(*device_, "LayerTest_PS");
    ASSERT_TRUE(vs && gs && ps);
    const auto pixels = Draw(vs.get(), gs.get(), ps.get());
    // Without a geometry shader this target holds {51, 102, 153, 255}, so these values show that
    // the stage ran: 0.8 from b13, the red of t91 and 0.2 from b7.
    ExpectColor(PixelAt(pixels[6], Size, 24, 10), {204, 91, 51, 255},
                "b13, t91 and b7 in the geometry stage");
    ExpectColor(PixelAt(pixels[5], Size, 24, 10), RegisterColor(8), "vertex-stage varying passed through");
    // Column 8 is left of the quad's edge at 16, so it must still have the clear colour.
    ExpectColor(PixelAt(pixels[6], Size, 8, 12), {0, 0, 0, 0}, "the geometry stage keeps the transform");
}

TEST_F(DeviceContainerTest, BadContainersAreRefused)
{
    // The tag is right and the version is 9. The data also ends after the version, yet the message
    // must name the version, so that check has to come before any complaint about length.
    const uint8_t garbage[] = {'K', 'C', 'S', 'O', 9, 0, 0, 0};
    std::shared_ptr<Shader> shader;
    EXPECT_EQ(device_->CreateShaderFromContainer(garbage, sizeof(garbage), &shader),
              Result::UnsupportedFormat);
    EXPECT_EQ(shader, nullptr);
    EXPECT_NE(std::string(LastErrorMessage()).find("version"), std::string::npos) << LastErrorMessage();
}

}  // namespace
}  // namespace Kiv::Gpu
