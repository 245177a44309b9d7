// The render device on the null backend: what each creation makes, names and keeps, how resizes re-create
// the screen targets, and the window placement on SDL's offscreen driver.
#include <SDL.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "DdsWriter.h"
#include "RenderTestSupport.h"
#include "engine/render/GBuffer.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/RHIDevice.h"
#include "engine/render/Sampler.h"
#include "engine/render/Texture.h"
#include "platform/gpu/Gpu.h"

namespace
{

using Kiv::Gpu::BackendKind;
using Kiv::Gpu::Format;
using Kiv::Gpu::ViewDimension;

// Passing a null view yields null, so a missing view shows up as a failed comparison in the test
// instead of a crash.
Kiv::Gpu::Texture* ResourceOf(const std::shared_ptr<Kiv::Gpu::ShaderResourceView>& view)
{
    return view != nullptr ? view->GetTexture() : nullptr;
}

// One Texture record is filled twice under the same name, first with three bind flags and then
// with one, so the test can tell which views the second call replaces and which it leaves alone.
TEST(RHIDevice, TexturesGetAViewPerBindFlagAndKeepTheOthers)
{
    RenderTest::HeadlessDevice gpu(BackendKind::Null);
    ASSERT_TRUE(gpu.initialized);
    RHIDevice& device = gpu.device;

    Texture texture;
    // The flags 0xA8 are 0x80 + 0x20 + 0x08: unordered access, render target and shader resource.
    // Each set bit produces one view, named from the base name plus a suffix. The fractional size
    // shows that the texture and the viewport treat it differently.
    ASSERT_TRUE(device.CreateTexture("HDRTex", 100.7f, 50.2f, 10, 0xA8, texture));
    // An ASSERT is used here because the following lines dereference the resource; an EXPECT would
    // carry on into a null pointer.
    ASSERT_NE(texture.resource, nullptr);
    EXPECT_EQ(texture.resource->Desc().width, 100u);  // truncated
    EXPECT_EQ(texture.resource->Desc().height, 50u);
    EXPECT_EQ(texture.resource->Desc().mipLevels, 1u);
    EXPECT_EQ(texture.resource->Desc().format, Format::R16G16B16A16_Float);
    EXPECT_EQ(texture.viewport.width, 100.7f);  // the viewport keeps the size as given
    EXPECT_EQ(texture.viewport.maxDepth, 1.0f);
    EXPECT_EQ(texture.resource->DebugName(), "HDRTex_T2D");
    EXPECT_EQ(texture.renderTargetView->DebugName(), "HDRTex_RTV");
    EXPECT_EQ(texture.shaderResourceView->DebugName(), "HDRTex_SRV");
    EXPECT_EQ(texture.unorderedAccessView->DebugName(), "HDRTex_UAV");
    EXPECT_EQ(texture.unorderedAccessView->Desc().format, Format::R16G16B16A16_Float);
    // Bit 0x40 is absent from 0xA8, so the depth view of the fresh record is never filled.
    EXPECT_EQ(texture.depthStencilView, nullptr);

    // Fewer bind flags: the views of the kinds no longer asked for stay, over the old texture.
    const auto oldUnordered = texture.unorderedAccessView;
    const auto oldRenderTarget = texture.renderTargetView;
    // Only bit 0x08 is set now, so the shader view alone moves to the new 64x32 texture. The other
    // two views still lead to the 100x50 one, and drawing through them does not reach
    // texture.resource.
    ASSERT_TRUE(device.CreateTexture("HDRTex", 64, 32, 10, 0x08, texture));
    EXPECT_EQ(texture.unorderedAccessView, oldUnordered);
    EXPECT_EQ(texture.renderTargetView, oldRenderTarget);
    EXPECT_EQ(ResourceOf(texture.shaderResourceView), texture.resource.get());
    EXPECT_EQ(texture.resource->Desc().width, 64u);

    Texture depth;
    ASSERT_TRUE(device.CreateTexture("Depth", 16, 16, 40, 0x40, depth));
    EXPECT_EQ(depth.depthStencilView->DebugName(), "Depth_DSV");

    // A staging texture the CPU reads, without views.
    Texture picking;
    // With bind flags 0 no view is made, which suits a staging resource, since that usage cannot
    // be bound to the pipeline. The last argument, 3, comes out as Usage::Staging.
    ASSERT_TRUE(device.CreateTexture("PixelPickingTexture", 1, 1, 28, 0, picking, 0x20000, 3));
    EXPECT_EQ(picking.resource->Desc().usage, Kiv::Gpu::Usage::Staging);
    EXPECT_EQ(picking.renderTargetView, nullptr);
    EXPECT_EQ(picking.shaderResourceView, nullptr);

    // Refusals leave the record as it was.
    const auto before = texture.resource;
    EXPECT_FALSE(device.CreateTexture("", 8, 8, 28, 0x28, texture));           // a caller error
    EXPECT_FALSE(device.CreateTexture("Zero", 0, 8, 28, 0x28, texture));       // no pixels
    // The size arrives as a float, and converting a negative float to an unsigned integer is
    // undefined in C++, so the refusal has to come before the conversion.
    EXPECT_FALSE(device.CreateTexture("Negative", -4, 8, 28, 0x28, texture));  // no pixel count
    // NaN compares false with everything, so a check written as "size <= 0" would let it through;
    // the validation must reject it some other way.
    EXPECT_FALSE(device.CreateTexture("NaN", std::nanf(""), 8, 28, 0x28, texture));
    EXPECT_FALSE(device.CreateTexture("Format", 8, 8, 9999, 0x28, texture));  // unknown format
    // Comparing the pointer rather than the size proves that no refused call swapped in a new
    // texture, not even one with equal dimensions.
    EXPECT_EQ(texture.resource, before);
}

// Resize runs twice, once with a zero width and once with odd dimensions, over two scaled screen
// textures, a registered G-buffer and the swap chain's own targets.
TEST(RHIDevice, ScreenTexturesAndTheGBufferFollowTheClientSize)
{
    RenderTest::HeadlessDevice gpu(BackendKind::Null, 200, 100);
    ASSERT_TRUE(gpu.initialized);
    RHIDevice& device = gpu.device;
    EXPECT_EQ(gpu.backBuffer.renderTargetView->DebugName(), "BackBuffer RTV");
    EXPECT_EQ(gpu.backBuffer.viewport.width, 200.0f);
    EXPECT_EQ(gpu.depthBuffer.resource->DebugName(), "DepthBuffer_T2D");
    // The depth buffer's resource is typeless so that each view can choose its own reading of the
    // same bits; the depth view below picks D32_Float.
    EXPECT_EQ(gpu.depthBuffer.resource->Desc().format, Format::R32_Typeless);
    EXPECT_EQ(gpu.depthBuffer.depthStencilView->DebugName(), "DepthBuffer_DSV");
    EXPECT_EQ(gpu.depthBuffer.depthStencilView->Desc().format, Format::D32_Float);

    Texture half;
    Texture quarter;
    // The device remembers the address of the record together with its scales, and Resize later
    // writes new resources through that address. The record must therefore stay in place and alive
    // for as long as the device may resize.
    ASSERT_TRUE(device.CreateScreenTexture("halfTex", 0.5f, 0.5f, 10, 0x28, &half));
    ASSERT_TRUE(device.CreateScreenTexture("QuarterATex", 0.25f, 0.25f, 10, 0x28, &quarter));
    // A null record is refused and not listed, which is why the count below is 2 and not 3.
    EXPECT_FALSE(device.CreateScreenTexture("Nothing", 1.0f, 1.0f, 10, 0x28, nullptr));
    ASSERT_EQ(device.GetScreenTextures().size(), 2u);
    EXPECT_EQ(half.resource->Desc().width, 100u);
    EXPECT_EQ(quarter.resource->Desc().height, 25u);
    GBuffer gbuffer;
    ASSERT_TRUE(device.CreateGBuffer("GBuffer", 200, 100, gbuffer));
    // Creating a G-buffer does not tie it to the window. This registration, with scale 1 on both
    // axes, is what makes Resize re-create it.
    device.RegisterGBuffer("GBuffer", &gbuffer, 1.0f, 1.0f);

    // A minimised window: nothing is released or re-created.
    const auto oldHalf = half.resource;
    const auto oldAlbedo = gbuffer.targets[0].renderTargetView;
    const auto oldBack = gpu.backBuffer.renderTargetView;
    // One zero dimension is enough to count as minimised; the height stays at 100.
    device.SetHeadlessClientSize(0, 100);
    EXPECT_FALSE(device.ResizeSwapChain(nullptr, gpu.backBuffer, gpu.depthBuffer));
    device.Resize(nullptr, gpu.backBuffer, gpu.depthBuffer);
    EXPECT_EQ(half.resource, oldHalf);
    EXPECT_EQ(gbuffer.targets[0].renderTargetView, oldAlbedo);
    EXPECT_EQ(gpu.backBuffer.renderTargetView, oldBack);

    // The next real size re-creates every one of them, truncating the scaled sizes.
    device.SetHeadlessClientSize(101, 51);
    // Odd sizes make the truncation visible: 101 * 0.5 = 50.5 gives 50, 51 * 0.5 = 25.5 gives 25,
    // 101 * 0.25 = 25.25 gives 25 and 51 * 0.25 = 12.75 gives 12.
    device.Resize(nullptr, gpu.backBuffer, gpu.depthBuffer);
    // oldHalf still owns the former texture, so the new one cannot reuse its address and the
    // inequality really proves a re-creation.
    EXPECT_NE(half.resource, oldHalf);
    EXPECT_EQ(half.resource->Desc().width, 50u);
    EXPECT_EQ(half.resource->Desc().height, 25u);
    EXPECT_EQ(half.viewport.width, 50.5f);
    EXPECT_EQ(quarter.resource->Desc().width, 25u);
    EXPECT_EQ(quarter.resource->Desc().height, 12u);
    EXPECT_EQ(gbuffer.width, 101u);
    EXPECT_EQ(gbuffer.height, 51u);
    EXPECT_NE(gbuffer.targets[0].renderTargetView, oldAlbedo);
    EXPECT_EQ(gpu.backBuffer.resource->DebugName(), "BackBuffer_T2D");
    // The name has an underscore here but a space after start-up ("BackBuffer RTV"), so code that
    // looks a view up by debug name has to expect both forms.
    EXPECT_EQ(gpu.backBuffer.renderTargetView->DebugName(), "BackBuffer_RTV");
    EXPECT_EQ(gpu.backBuffer.resource->Desc().width, 101u);
    EXPECT_EQ(gpu.depthBuffer.resource->Desc().height, 51u);
    EXPECT_EQ(gpu.depthBuffer.viewport.height, 51.0f);
    EXPECT_EQ(device.GetScreenTextures().size(), 2u);  // re-creation does not add entries
}

// The render scale follows the window from size to size: every target keeps the size the frame is drawn
// at (the client size times the scale, truncated), however many scales came before.
TEST(RHIDevice, ScreenTexturesKeepTheRenderSizeThroughScaleChanges)
{
    RenderTest::HeadlessDevice gpu(BackendKind::Null, 1280, 720);
    ASSERT_TRUE(gpu.initialized);
    RHIDevice& device = gpu.device;
    // The software rasteriser's scales, which follow the window.
    constexpr std::string_view renderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
    float scale = GraphicsEngine::ChooseRenderScale(1280, 720, nullptr, renderer);
    Texture full;
    Texture half;
    ASSERT_TRUE(device.CreateScreenTexture("HDRTex", scale, scale, 10, 0x28, &full));
    // The half-size texture registers the product of its own factor and the render scale, so a
    // later change of render scale has to replace only the second part and keep the 0.5.
    ASSERT_TRUE(device.CreateScreenTexture("halfTex", 0.5f * scale, 0.5f * scale, 10, 0x28, &half));
    // The small 210x120 window returns three times and 1280x720 is the starting size again, so a
    // scale that had drifted would give a different result on a later visit.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{210, 120}, {1600, 900},  {1000, 700},
                                                             {210, 120}, {3000, 2000}, {1913, 1071},
                                                             {210, 120}, {1280, 720},  {211, 121}};
    for (const auto& [width, height] : sizes)
    {
        const float next = GraphicsEngine::ChooseRenderScale(width, height, nullptr, renderer);
        // This must come before Resize, which sizes the textures from the stored scales. In the
        // other order the targets would be built for the previous render scale.
        device.RescaleScreenTextures(scale, next);
        scale = next;
        device.SetHeadlessClientSize(width, height);
        device.Resize(nullptr, gpu.backBuffer, gpu.depthBuffer);
        // The expected size is computed from the fresh scale, not from the stored one. Truncation
        // makes this strict: a stored scale that turned 960 into 959.99 would lose a whole pixel.
        const auto frameWidth = static_cast<std::uint32_t>(static_cast<float>(width) * scale);
        const auto frameHeight = static_cast<std::uint32_t>(static_cast<float>(height) * scale);
        EXPECT_EQ(full.resource->Desc().width, frameWidth) << width << "x" << height << " at " << scale;
        EXPECT_EQ(full.resource->Desc().height, frameHeight) << width << "x" << height << " at " << scale;
        // Halving a float is exact at these magnitudes, so multiplying by 0.5 before the scale
        // gives the same product as the registered 0.5 * scale.
        EXPECT_EQ(half.resource->Desc().width,
                  static_cast<std::uint32_t>(static_cast<float>(width) * 0.5f * scale))
            << width << "x" << height << " at " << scale;
    }
}

// Walks the target table by index and checks that each slot gets its own format, its own names and
// two views over a single texture.
TEST(RHIDevice, GBufferTargetsHaveTheirFormatsAndNames)
{
    RenderTest::HeadlessDevice gpu(BackendKind::Null);
    GBuffer gbuffer;
    ASSERT_TRUE(gpu.device.CreateGBuffer("GBuffer", 32, 16, gbuffer));
    // The order has to match GBuffer::Targets, because the loop uses one index for the format, the
    // target and the name.
    const Format formats[GBuffer::TargetCount] = {Format::R8G8B8A8_Unorm,     Format::R16G16B16A16_Snorm,
                                                  Format::R8G8B8A8_Unorm,     Format::R16G16B16A16_Float,
                                                  Format::R16G16B16A16_Snorm, Format::R32G32B32A32_Float,
                                                  Format::R8G8B8A8_Unorm};
    for (std::size_t i = 0; i < GBuffer::TargetCount; ++i)
    {
        const GBuffer::Target& target = gbuffer.targets[i];
        ASSERT_NE(target.renderTargetView, nullptr);
        Kiv::Gpu::Texture* texture = target.renderTargetView->GetTexture();
        EXPECT_EQ(texture->Desc().format, formats[i]) << i;
        EXPECT_EQ(texture->Desc().width, 32u);
        // Rendering and sampling must go through the same texture; otherwise a later pass would
        // read something the geometry was never drawn into.
        EXPECT_EQ(target.shaderResourceView->GetTexture(), texture);
        const std::string base = "GBuffer_" + std::string(GBuffer::Targets[i].name);
        EXPECT_EQ(texture->DebugName(), base + "_T2D");
        EXPECT_EQ(target.renderTargetView->DebugName(), base + "_RTV");
        EXPECT_EQ(target.shaderResourceView->DebugName(), base + "_SRV");
    }
    EXPECT_EQ(gbuffer.name, "GBuffer");
    EXPECT_EQ(gbuffer.viewport.width, 32.0f);
    EXPECT_EQ(gbuffer.viewport.height, 16.0f);
    EXPECT_FALSE(gpu.device.CreateGBuffer("", 32, 16, gbuffer));
}

// The cube and the flat variant run through the same checks, with the values that differ kept in a
// small table.
TEST(RHIDevice, ShadowMapsAreDepthTexturesReadAsDepth)
{
    RenderTest::HeadlessDevice gpu(BackendKind::Null);
    // Drawing and reading have separate dimensions because a cube map is drawn as an array of six
    // faces but sampled as one cube.
    struct Case
    {
        bool cube;
        float size;
        std::uint32_t slices;
        ViewDimension depthDimension;
        ViewDimension readDimension;
    };
    for (const Case& c : {Case{true, 2048, 6, ViewDimension::Texture2DArray, ViewDimension::TextureCube},
                          Case{false, 1024, 1, ViewDimension::Texture2D, ViewDimension::Texture2D}})
    {
        Texture shadow;
        ASSERT_TRUE(gpu.device.CreateShadowMapTexture("ShadowMap", c.size, shadow, c.cube));
        EXPECT_EQ(shadow.resource, nullptr);  // the views hold it
        // This raw pointer is valid only while the record keeps its views, as the resource field
        // does not own the texture here.
        Kiv::Gpu::Texture* texture = shadow.depthStencilView->GetTexture();
        EXPECT_EQ(texture->Desc().arraySize, c.slices);
        EXPECT_EQ(texture->Desc().width, static_cast<std::uint32_t>(c.size));
        // Typeless storage lets one texture be written as D24_Unorm_S8_Uint and sampled as
        // R24_Unorm_X8_Typeless, as the two view formats below show.
        EXPECT_EQ(texture->Desc().format, Format::R24G8_Typeless);
        EXPECT_EQ(texture->DebugName(), "ShadowMap_SM");
        EXPECT_EQ(shadow.depthStencilView->Desc().dimension, c.depthDimension);
        EXPECT_EQ(shadow.depthStencilView->Desc().arraySize, c.slices);
        EXPECT_EQ(shadow.depthStencilView->Desc().format, Format::D24_Unorm_S8_Uint);
        EXPECT_EQ(shadow.shaderResourceView->Desc().dimension, c.readDimension);
        EXPECT_EQ(shadow.shaderResourceView->Desc().format, Format::R24_Unorm_X8_Typeless);
        EXPECT_EQ(shadow.shaderResourceView->DebugName(), "ShadowMap_SRV");
        EXPECT_EQ(shadow.viewport.width, c.size);
    }
}

// Each kind of resource is created once successfully and then refused at least once, mostly on a
// record that is already filled, to show that a failure does not disturb it.
TEST(RHIDevice, BuffersSamplersAndDdsTextures)
{
    RenderTest::HeadlessDevice gpu(BackendKind::Null);
    RHIDevice& device = gpu.device;

    GpuBuffer vertices;
    ASSERT_TRUE(device.CreateVertexBuffer("Box_VX", std::vector<MeshVertex>(3), vertices));
    // Three vertices of 104 bytes each make 312.
    EXPECT_EQ(vertices.byteSize, 312u);
    EXPECT_EQ(vertices.buffer->Desc().usage, Kiv::Gpu::Usage::Immutable);
    const auto kept = vertices.buffer;
    EXPECT_FALSE(device.CreateVertexBuffer("Empty_VX", {}, vertices));
    EXPECT_EQ(vertices.buffer, kept);
    EXPECT_EQ(vertices.name, "Box_VX");
    GpuBuffer indices;
    EXPECT_FALSE(device.CreateIndexBuffer("Empty_IX", {}, indices));
    // A refused call on a fresh record leaves its kind at None, so the kind tells whether a buffer
    // was ever created.
    EXPECT_EQ(indices.kind, GpuBufferKind::None);
    ASSERT_TRUE(device.CreateIndexBuffer("Box_IX", {0, 1, 2, 2, 1, 0}, indices));
    EXPECT_EQ(indices.stride, 4u);
    EXPECT_EQ(indices.byteSize, 24u);
    GpuBuffer dynamic;
    ASSERT_TRUE(device.CreateDynamicVertexBuffer("Emitter_DVX", 92, 100, dynamic));
    EXPECT_EQ(dynamic.buffer->Desc().usage, Kiv::Gpu::Usage::Dynamic);
    EXPECT_EQ(dynamic.stride, 92u);
    // 92 * 4294967295 is far beyond 32 bits. The size must be checked before it is narrowed, or a
    // wrapped product would pass as a small buffer; the record keeps its 92 * 100 = 9200 bytes.
    EXPECT_FALSE(
        device.CreateDynamicVertexBuffer("Huge", 92, std::numeric_limits<std::uint32_t>::max(), dynamic));
    EXPECT_EQ(dynamic.byteSize, 9200u);

    Sampler sampler;
    SamplerDesc shadow;
    shadow.name = "ShadowSampler";
    // The settings are plain numbers that the device translates: 213 becomes
    // ComparisonAnisotropic, address mode 4 becomes Border on the axes checked, and comparison 4
    // becomes LessEqual.
    shadow.filter = 213;
    shadow.addressMode = 4;
    shadow.comparisonFunc = 4;
    for (float& channel : shadow.borderColour)
    {
        channel = 1.0f;
    }
    ASSERT_TRUE(device.CreateSampler(shadow, sampler));
    const Kiv::Gpu::SamplerDesc& state = sampler.state->GetDesc();
    EXPECT_EQ(state.filter, Kiv::Gpu::Filter::ComparisonAnisotropic);  // with anisotropy 1: linear
    EXPECT_EQ(state.addressU, Kiv::Gpu::AddressMode::Border);
    EXPECT_EQ(state.addressW, Kiv::Gpu::AddressMode::Border);
    EXPECT_EQ(state.comparisonFunc, Kiv::Gpu::ComparisonFunc::LessEqual);
    EXPECT_EQ(state.borderColor[3], 1.0f);
    EXPECT_EQ(state.maxAnisotropy, 1u);
    // The level range is left unclamped. lowest() is the most negative float, whereas min() would
    // be the smallest positive one and so a real lower limit.
    EXPECT_EQ(state.minLod, std::numeric_limits<float>::lowest());
    EXPECT_EQ(state.maxLod, std::numeric_limits<float>::max());
    EXPECT_EQ(sampler.state->DebugName(), "ShadowSampler");
    EXPECT_EQ(sampler.desc.name, "ShadowSampler");
    const SamplerDesc defaults;
    EXPECT_EQ(defaults.filter, 21);
    EXPECT_EQ(defaults.addressMode, 1);
    EXPECT_EQ(defaults.comparisonFunc, 1);
    SamplerDesc unnamed;
    // The default description has no name, and a name is required here just as it is for textures.
    EXPECT_FALSE(device.CreateSampler(unnamed, sampler));

    // A DDS file: the view only; the viewport and the resource field stay as they were.
    const auto dds = DdsWriter::Build(DdsWriter::Rgba8(2, 2), std::vector<std::uint8_t>(16, 9));
    Texture texture;
    // The 2x2 image at 4 bytes per pixel needs exactly the 16 bytes of pixel data built above,
    // which is why dropping a single byte is enough for the refusal further down.
    ASSERT_TRUE(device.CreateTextureFromDDS("T_Stone_C", dds.data(), dds.size(), texture));
    EXPECT_EQ(texture.shaderResourceView->DebugName(), "T_Stone_C_SRV");
    EXPECT_EQ(texture.shaderResourceView->GetTexture()->DebugName(), "T_Stone_C");
    EXPECT_EQ(texture.resource, nullptr);
    EXPECT_EQ(texture.viewport.width, 0.0f);
    EXPECT_FALSE(device.CreateTextureFromDDS("T_Cut", dds.data(), dds.size() - 1, texture));
    EXPECT_FALSE(device.CreateTextureFromDDS("", dds.data(), dds.size(), texture));
}

// Gives each test a real SDL window, hidden and 160x90, since placement and full screen cannot be
// exercised on a headless device.
class RHIDeviceWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A function-local static runs SDL_Init once for the whole process, and later tests reuse
        // the recorded result.
        static const bool started = SDL_Init(SDL_INIT_VIDEO) == 0;
        ASSERT_TRUE(started) << SDL_GetError();
        window = SDL_CreateWindow("Device test", 0, 0, 160, 90, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
    }
    void TearDown() override
    {
        // The adapter count is set through a free function and would outlive the test that changed
        // it, so it is reset after every test.
        Kiv::Gpu::SetAdapterCountForTests(-1);
        SDL_DestroyWindow(window);
    }
    // TearDown also runs when an ASSERT in SetUp has stopped early, so the pointer needs a defined
    // value from the start.
    SDL_Window* window = nullptr;
};

// Follows one window through start-up, a windowed request with nothing recorded, full screen and
// back, checking the window and the swap chain separately because they do not change together.
TEST_F(RHIDeviceWindow, StartUpPlacesTheWindowOverItsDisplayAndWindowedModeRestoresTheRecordedRectangle)
{
    RHIDevice device;
    Texture back;
    Texture depth;
    ASSERT_TRUE(device.Initialize(window, back, depth, false, BackendKind::Null));
    SDL_Rect display{};
    ASSERT_EQ(SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &display), 0);
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, display.w);
    EXPECT_EQ(h, display.h);
    // The fixture created the window hidden, so it is Initialize that shows it.
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN, 0u);
    EXPECT_EQ(device.GetSwapChain()->Desc().width, static_cast<std::uint32_t>(display.w));
    EXPECT_EQ(back.viewport.width, static_cast<float>(display.w));
    EXPECT_EQ(depth.resource->Desc().height, static_cast<std::uint32_t>(display.h));
    EXPECT_EQ(device.GetImmediateContext()->DebugName(), "Context");
    EXPECT_EQ(device.GetDevice()->DebugName(), "Device");
    EXPECT_EQ(device.GetSwapChain()->DebugName(), "Swap Chain");

    // The full-screen flag starts windowed although the window is borderless already.
    EXPECT_FALSE(device.IsFullscreen());
    device.SetFullscreen(window, back, depth, false);  // before any full screen: the empty rectangle
    EXPECT_FALSE(device.IsFullscreen());
    EXPECT_EQ(device.GetSavedWindowRect().right, 0);
    // The window is moved and resized from outside the device, so that the rectangle recorded on
    // entering full screen differs from the start-up placement.
    SDL_SetWindowPosition(window, 10, 20);
    SDL_SetWindowSize(window, 300, 200);
    device.SetFullscreen(window, back, depth, true);
    EXPECT_TRUE(device.IsFullscreen());
    const RHIDevice::WindowRect saved = device.GetSavedWindowRect();
    // Only the extents are compared, right minus left and bottom minus top, so the test does not
    // depend on where the video driver puts the window.
    EXPECT_EQ(saved.right - saved.left, 300);
    EXPECT_EQ(saved.bottom - saved.top, 200);
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, display.w);
    device.SetFullscreen(window, back, depth, false);
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
    // The swap chain follows only at the next resize.
    EXPECT_EQ(device.GetSwapChain()->Desc().width, static_cast<std::uint32_t>(display.w));
    // Until this call the back buffer still has the display's size while the window is 300x200, so
    // a caller of SetFullscreen has to follow it with Resize.
    device.Resize(window, back, depth);
    EXPECT_EQ(back.resource->Desc().width, 300u);
}

TEST_F(RHIDeviceWindow, StartUpFailsWithoutAnAdapterThatReportsVideoMemory)
{
    RHIDevice device;
    Texture back;
    Texture depth;
    Kiv::Gpu::SetAdapterCountForTests(0);
    EXPECT_FALSE(device.Initialize(window, back, depth, false, BackendKind::Null));
    // A failed start leaves no device behind, and the same object can be initialised again, as the
    // next call does.
    EXPECT_EQ(device.GetDevice(), nullptr);
    Kiv::Gpu::SetAdapterCountForTests(2);  // equal adapters: the first one is taken
    EXPECT_TRUE(device.Initialize(window, back, depth, false, BackendKind::Null));
    // Without a window the start is refused, even though adapters are available and the null
    // backend is used.
    EXPECT_FALSE(device.Initialize(nullptr, back, depth, false, BackendKind::Null));
}

}  // namespace
