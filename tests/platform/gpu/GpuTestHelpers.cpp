/*
 * Builds the small GPU objects the tests need, binds a target for drawing, copies pixels back to
 * the CPU and compares them with an expected image. A usual run goes from MakeDevice through
 * MakeTarget and MakeShader to BindTarget, a draw, ReadPixels and MatchesImage. The helpers keep
 * no state of their own: the caller owns what they return. A failed creation is recorded as a test
 * failure but does not stop the test, so callers check a pointer before they rely on it.
 */
#include "GpuTestHelpers.h"

#include <cstdlib>
#include <sstream>

namespace Kiv::Gpu::Test
{

// Vertex ids 0, 1 and 2 give p = (0,0), (2,0) and (0,2), so the corners land at (-1,1), (3,1) and
// (-1,-3). That one triangle covers the whole viewport, and Draw(3, 0) needs no vertex buffer.
const char* const FullScreenVs = R"(#version 450 core
out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) out vec2 uv;
void main()
{
    // Direct3D-style full-screen triangle: uv (0,0) at the top-left corner.
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    uv = p;
    gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0);
}
)";

std::unique_ptr<Device> MakeDevice(BackendKind kind)
{
    DeviceDesc desc;
    desc.backend = kind;
    std::unique_ptr<Device> device;
    const Result result = Device::Create(desc, &device);
    // ASSERT_EQ returns without a value and so cannot be used in a function that returns one. The
    // test goes on after a failure, which is why callers check the device for null.
    EXPECT_EQ(result, Result::Ok) << LastErrorMessage();
    return device;
}

Target MakeTarget(Device& device, uint32_t width, uint32_t height, Format format)
{
    Target t;
    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    // Both flags are needed because the same texture gets a render target view and a shader
    // resource view below.
    desc.bindFlags = BindFlags::RenderTarget | BindFlags::ShaderResource;
    EXPECT_EQ(device.CreateTexture(desc, nullptr, &t.texture), Result::Ok) << LastErrorMessage();
    EXPECT_EQ(device.CreateRenderTargetView(t.texture, nullptr, &t.rtv), Result::Ok) << LastErrorMessage();
    EXPECT_EQ(device.CreateShaderResourceView(t.texture, nullptr, &t.srv), Result::Ok) << LastErrorMessage();
    return t;
}

DepthTarget MakeDepthTarget(Device& device, uint32_t width, uint32_t height)
{
    DepthTarget t;
    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = Format::D24_Unorm_S8_Uint;
    desc.bindFlags = BindFlags::DepthStencil;
    EXPECT_EQ(device.CreateTexture(desc, nullptr, &t.texture), Result::Ok) << LastErrorMessage();
    EXPECT_EQ(device.CreateDepthStencilView(t.texture, nullptr, &t.dsv), Result::Ok) << LastErrorMessage();
    return t;
}

std::shared_ptr<Shader> MakeShader(Device& device, ShaderStage stage, const std::string& glsl)
{
    ShaderSource source;
    source.glsl = glsl;
    std::shared_ptr<Shader> shader;
    const Result result = device.CreateShader(stage, source, &shader);
    EXPECT_EQ(result, Result::Ok) << LastErrorMessage();
    return shader;
}

std::shared_ptr<Buffer> MakeConstantBuffer(Device& device, uint32_t bytes, const void* data)
{
    BufferDesc desc;
    desc.byteWidth = bytes;
    desc.usage = Usage::Dynamic;
    desc.bindFlags = BindFlags::ConstantBuffer;
    desc.cpuAccessFlags = CpuAccess::Write;
    // The address is wrapped even when data is null, but the struct is handed over only when there
    // is data. Otherwise the buffer is created without initial contents.
    SubresourceData init{data, 0, 0};
    std::shared_ptr<Buffer> buffer;
    EXPECT_EQ(device.CreateBuffer(desc, data != nullptr ? &init : nullptr, &buffer), Result::Ok)
        << LastErrorMessage();
    return buffer;
}

void BindTarget(DeviceContext& context, const Target& target, DepthStencilView* depth)
{
    RenderTargetView* rtv = target.rtv.get();
    context.SetRenderTargets(1, &rtv, depth);
    // The size comes from the texture itself, so the full-screen triangle reaches every pixel
    // whatever size the target was made with.
    Viewport vp;
    vp.width = static_cast<float>(target.texture->Desc().width);
    vp.height = static_cast<float>(target.texture->Desc().height);
    context.SetViewports(1, &vp);
}

std::vector<uint8_t> ReadPixels(Device& device, Texture& texture, uint32_t subresource)
{
    std::vector<uint8_t> bytes;
    EXPECT_EQ(device.ReadBack(texture, subresource, &bytes), Result::Ok) << LastErrorMessage();
    return bytes;
}

::testing::AssertionResult MatchesImage(
    const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height,
    const std::function<std::optional<Rgba>(uint32_t, uint32_t)>& expected, int tolerance, double maxBadShare)
{
    // PixelAt does not check its index, so a short buffer has to be turned away before the loop.
    // The product is computed in size_t so that large sizes do not wrap at 32 bits. A longer
    // buffer is accepted and its tail ignored.
    if (pixels.size() < static_cast<size_t>(width) * height * 4)
    {
        return ::testing::AssertionFailure() << "image has " << pixels.size() << " bytes";
    }
    size_t checked = 0;
    size_t bad = 0;
    std::ostringstream first;
    for (uint32_t y = 0; y < height; ++y)
    {
        for (uint32_t x = 0; x < width; ++x)
        {
            const std::optional<Rgba> want = expected(x, y);
            // A skipped pixel counts neither as checked nor as bad, so it does not dilute the
            // share of bad pixels.
            if (!want)
            {
                continue;
            }
            ++checked;
            const Rgba got = PixelAt(pixels, width, x, y);
            for (int c = 0; c < 4; ++c)
            {
                if (std::abs(int(got[c]) - int((*want)[c])) > tolerance)
                {
                    // Only the first four bad pixels are described, which keeps the message short;
                    // the count still covers all of them.
                    if (bad < 4)
                    {
                        first << " (" << x << "," << y << ") got " << int(got[0]) << " " << int(got[1]) << " "
                              << int(got[2]) << " " << int(got[3]) << " want " << int((*want)[0]) << " "
                              << int((*want)[1]) << " " << int((*want)[2]) << " " << int((*want)[3]) << ";";
                    }
                    ++bad;
                    // One differing channel settles the pixel. Without the break a pixel could
                    // count up to four times and distort the share.
                    break;
                }
            }
        }
    }
    // With nothing checked the comparison below would be 0 > 0 and pass, so an empty image or an
    // all-nullopt expectation is made a failure here.
    if (checked == 0)
    {
        return ::testing::AssertionFailure() << "no pixel checked";
    }
    // With 64 checked pixels and a share of 0.05 the limit is 3.2: three bad pixels pass, four
    // fail. With the default share of 0 a single bad pixel fails.
    if (static_cast<double>(bad) > maxBadShare * static_cast<double>(checked))
    {
        return ::testing::AssertionFailure() << bad << " of " << checked << " pixels differ:" << first.str();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace Kiv::Gpu::Test
