// Deferred contexts and command lists on the gl backend: map-discard snapshots, replay from default
// state, balanced annotations; plus zero-reading empty slots and dynamic texture updates.
#include <gtest/gtest.h>

#include <cstring>

#include "GpuTestHelpers.h"

namespace Kiv::Gpu::Test
{
namespace
{

// Outputs the one vec4 in constant buffer slot 0 as the pixel colour, so an image shows directly
// which bytes a draw saw. A std140 vec4 takes 16 bytes, which is why the buffers behind it hold or
// receive 16 at a time.
const char* const ColorFromBufferPs = R"(#version 450 core
layout(location = 0) out vec4 color;
layout(std140, binding = 0) uniform Colors { vec4 value; };
void main() { color = value; }
)";

// Gives each test a fresh device and a shared full-screen vertex shader, and ends it with a check
// that GL reported no error. A call that a test expects to be refused must therefore be turned
// down without leaving a GL error behind.
class GpuCommandList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = MakeDevice();
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown, which
        // is why TearDown checks the device for null.
        ASSERT_NE(device, nullptr);
        vs = MakeShader(*device, ShaderStage::Vertex, FullScreenVs);
    }
    void TearDown() override
    {
        if (device)
        {
            EXPECT_EQ(device->GlErrorCount(), 0u) << device->LastGlError();
        }
    }
    DeviceContext& Ctx() { return device->ImmediateContext(); }

    // Three draws into thirds of a 12 x 2 target from one list, each after `write` put its colour into the
    // pixel shader's constant buffer; true when every third shows its own colour. The list's arena size
    // goes to `arenaBytes`.
    template <typename Write>
    bool DrawsSeeTheirOwnWrites(Buffer& cb, const float (&colors)[3][4], Write write,
                                size_t* arenaBytes = nullptr)
    {
        // Three viewports of 4 pixels fill the 12, so x / 4 is the index of the draw that owns a
        // column.
        const uint32_t width = 12;
        const uint32_t height = 2;
        Target target = MakeTarget(*device, width, height);
        auto ps = MakeShader(*device, ShaderStage::Pixel, ColorFromBufferPs);
        std::unique_ptr<DeviceContext> deferred;
        // EXPECT and not ASSERT: the fatal macros return without a value and do not compile in a
        // function that returns bool.
        EXPECT_EQ(device->CreateDeferredContext(&deferred), Result::Ok);
        RenderTargetView* rtv = target.rtv.get();
        deferred->SetRenderTargets(1, &rtv, nullptr);
        deferred->SetShader(ShaderStage::Vertex, vs.get());
        deferred->SetShader(ShaderStage::Pixel, ps.get());
        Buffer* cbs[] = {&cb};
        // The buffer is bound once and not again between the draws, so a draw can only get its
        // colour from the contents recorded just before it.
        deferred->SetConstantBuffers(ShaderStage::Pixel, 0, 1, cbs);
        deferred->SetPrimitiveTopology(PrimitiveTopology::TriangleList);
        for (int i = 0; i < 3; ++i)
        {
            // Recording only: nothing reaches the target until the list is executed, after all
            // three writes. If the list kept just a reference to the buffer, the three thirds
            // would all show the last colour.
            write(*deferred, colors[i]);
            Viewport vp;
            // Left edges are 0, 4 and 8. The vertex shader covers the whole viewport, so the
            // viewport alone confines a draw to its third.
            vp.topLeftX = static_cast<float>(i * 4);
            vp.width = 4;
            vp.height = height;
            deferred->SetViewports(1, &vp);
            deferred->Draw(3, 0);
        }
        std::unique_ptr<CommandList> list;
        EXPECT_EQ(deferred->FinishCommandList(&list), Result::Ok);
        if (arenaBytes != nullptr)
        {
            *arenaBytes = list->ArenaBytes();
        }
        // The target and the pixel shader are locals that live until the function returns, so they
        // outlast both the recording and this replay.
        EXPECT_EQ(Ctx().ExecuteCommandList(*list, false), Result::Ok);
        return MatchesImage(ReadPixels(*device, *target.texture), width, height,
                            [&](uint32_t x, uint32_t) -> std::optional<Rgba>
                            {
                                // Column 5 gives 5 / 4 = 1, the second colour. Callers pass
                                // components of 0 or 1 only, which convert exactly to 0 or 255, so
                                // no tolerance is needed; alpha is expected as 255 and must be 1
                                // in each colour.
                                const float* c = colors[x / 4];
                                return Rgba{static_cast<uint8_t>(c[0] * 255),
                                            static_cast<uint8_t>(c[1] * 255),
                                            static_cast<uint8_t>(c[2] * 255), 255};
                            });
    }

    // Declared before the shader, so it is destroyed after it: members go in reverse order of
    // declaration.
    std::unique_ptr<Device> device;
    std::shared_ptr<Shader> vs;
};

// Three map-discard writes of one buffer in one list: each draw sees the bytes written before it.
TEST_F(GpuCommandList, MapDiscardWrittenThreeTimesInOneList)
{
    auto cb = MakeConstantBuffer(*device, 16);
    const float colors[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    EXPECT_TRUE(DrawsSeeTheirOwnWrites(
        *cb, colors,
        [&](DeviceContext& deferred, const float* color)
        {
            // An ASSERT in this lambda leaves only the lambda. The draw that follows is still
            // recorded, and the failure shows up in the test result.
            MappedSubresource mapped;
            ASSERT_EQ(deferred.Map(cb.get(), 0, MapType::WriteDiscard, &mapped), Result::Ok)
                << LastErrorMessage();
            // Fills the whole 16-byte buffer. The pointer is used only between Map and Unmap, and
            // Unmap comes before the draw that reads the data.
            std::memcpy(mapped.data, color, 16);
            ASSERT_EQ(deferred.Unmap(cb.get(), 0), Result::Ok);
        }));
}

// Discarding writes of only a prefix of a larger buffer replay in order, each read by its own draw.
TEST_F(GpuCommandList, PrefixWritesOfALargerBufferReplayInOrder)
{
    // Far larger than the 16 bytes written at a time; the shader reads just those first 16.
    auto cb = MakeConstantBuffer(*device, 1024);
    const float colors[3][4] = {{0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 0, 1}};
    size_t arenaBytes = 0;
    EXPECT_TRUE(DrawsSeeTheirOwnWrites(
        *cb, colors,
        [&](DeviceContext& deferred, const float* color)
        { ASSERT_EQ(deferred.WriteDiscard(cb.get(), color, 16), Result::Ok) << LastErrorMessage(); },
        &arenaBytes));
    // Three writes of 16 bytes are 48 bytes of data. Keeping even one whole copy of the buffer
    // would reach 1024 and fail this check.
    EXPECT_LT(arenaBytes, 1024u) << "only the written bytes are kept";

    // Refused: past the end, a buffer the CPU cannot write, a mapped buffer.
    std::unique_ptr<DeviceContext> deferred;
    // A separate context takes the refused calls, and no list is made from it.
    ASSERT_EQ(device->CreateDeferredContext(&deferred), Result::Ok);
    // 1028 is 4 bytes more than the buffer holds. The source array has only 16 bytes, so the size
    // has to be rejected before anything is copied.
    EXPECT_EQ(deferred->WriteDiscard(cb.get(), colors[0], 1028), Result::InvalidArgument);
    BufferDesc fixedDesc;
    fixedDesc.byteWidth = 16;
    // The 16 bytes fit this buffer exactly, so its usage is the only ground left for refusing the
    // write.
    fixedDesc.usage = Usage::Default;
    fixedDesc.bindFlags = BindFlags::ConstantBuffer;
    std::shared_ptr<Buffer> fixed;
    ASSERT_EQ(device->CreateBuffer(fixedDesc, nullptr, &fixed), Result::Ok);
    EXPECT_EQ(deferred->WriteDiscard(fixed.get(), colors[0], 16), Result::InvalidArgument);
    MappedSubresource mapped;
    ASSERT_EQ(deferred->Map(cb.get(), 0, MapType::WriteDiscard, &mapped), Result::Ok);
    // The same arguments are valid while the buffer is not mapped, so the result is InvalidCall,
    // about the state, and not InvalidArgument. The Unmap below ends the mapping that was opened
    // for this check.
    EXPECT_EQ(deferred->WriteDiscard(cb.get(), colors[0], 16), Result::InvalidCall);
    ASSERT_EQ(deferred->Unmap(cb.get(), 0), Result::Ok);
}

// A list replayed twice gives the same image, and leaves the immediate context in default state.
TEST_F(GpuCommandList, ListReplayedTwiceGivesSameResultFromDefaultState)
{
    const uint32_t size = 8;
    Target target = MakeTarget(*device, size, size);
    auto ps = MakeShader(*device, ShaderStage::Pixel, ColorFromBufferPs);
    const float green[4] = {0, 1, 0, 1};
    // Green is given at creation and the buffer is not written again, so both replays read the
    // same contents.
    auto cb = MakeConstantBuffer(*device, 16, green);
    BlendDesc additive;
    // One plus One adds the source colour to what is already in the target.
    additive.renderTarget[0].blendEnable = true;
    additive.renderTarget[0].srcBlend = Blend::One;
    additive.renderTarget[0].destBlend = Blend::One;
    std::shared_ptr<BlendState> blend;
    ASSERT_EQ(device->CreateBlendState(additive, &blend), Result::Ok);

    // The immediate context carries state the list must not inherit (a blend that would add colours).
    BindTarget(Ctx(), target);
    // If the list picked this up, green over the clear colour would give about (128, 255, 0) in
    // the left half instead of (0, 255, 0).
    Ctx().SetBlendState(blend.get(), nullptr, 0xFFFFFFFF);

    std::unique_ptr<DeviceContext> deferred;
    ASSERT_EQ(device->CreateDeferredContext(&deferred), Result::Ok);
    const float clear[4] = {0.5f, 0, 0, 1};
    // The clear is part of the list, so a replay sets its own starting pixels whatever the target
    // held before.
    deferred->ClearRenderTargetView(target.rtv.get(), clear);
    BindTarget(*deferred, target);
    deferred->SetShader(ShaderStage::Vertex, vs.get());
    deferred->SetShader(ShaderStage::Pixel, ps.get());
    Buffer* cbs[] = {cb.get()};
    deferred->SetConstantBuffers(ShaderStage::Pixel, 0, 1, cbs);
    deferred->SetPrimitiveTopology(PrimitiveTopology::TriangleList);
    Viewport half;
    // Covers columns 0 to 3 of 8. The right half keeps the clear colour, so one image checks both
    // the clear and the draw.
    half.width = size / 2;
    half.height = size;
    deferred->SetViewports(1, &half);
    deferred->BeginEvent("Left half");
    // Two groups are opened and no EndEvent is recorded, so the closing ends expected in the trace
    // have to come from the list itself.
    deferred->BeginEvent("Never closed");
    deferred->Draw(3, 0);
    std::unique_ptr<CommandList> list;
    ASSERT_EQ(deferred->FinishCommandList(&list), Result::Ok);

    // Switched on after recording and before the first replay, so the trace holds what execution
    // emits: four entries a run, eight in total.
    device->SetTraceEnabled(true);
    auto expected = [&](uint32_t x, uint32_t) -> std::optional<Rgba> {
        // Columns 0 to 3 show the drawn green, columns 4 to 7 the recorded clear, where 0.5 * 255
        // = 127.5 may round either way; hence the tolerance of 1 in the comparison.
        return x < size / 2 ? Rgba{0, 255, 0, 255} : Rgba{128, 0, 0, 255};
    };
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        const float other[4] = {0, 0, 1, 1};
        // Paints the target blue before each replay, so a correct image on the second run cannot
        // be left over from the first.
        Ctx().ClearRenderTargetView(target.rtv.get(), other);
        ASSERT_EQ(Ctx().ExecuteCommandList(*list, false), Result::Ok);
        EXPECT_TRUE(MatchesImage(ReadPixels(*device, *target.texture), size, size, expected, 1));
    }
    // The groups the list left open were closed within it, on both runs.
    const std::vector<std::string> oneRun = {"begin Left half", "begin Never closed", "end", "end"};
    std::vector<std::string> twoRuns = oneRun;
    twoRuns.insert(twoRuns.end(), oneRun.begin(), oneRun.end());
    EXPECT_EQ(device->Trace(), twoRuns);

    // After execution the immediate context is in default state: no shader, so a draw is refused.
    const uint64_t skipped = device->Stats().skippedDraws;
    Ctx().Draw(3, 0);
    EXPECT_EQ(device->Stats().skippedDraws, skipped + 1);
}

// Annotation texts longer than GL takes are cut for GL only; groups stay balanced and GL reports nothing.
TEST_F(GpuCommandList, LongAnnotationsAndUnbalancedEnds)
{
    device->SetTraceEnabled(true);
    // The trace is compared with the full 5000 characters, so any shortening for GL must not reach
    // the recorded text.
    const std::string longName(5000, 'x');
    Ctx().BeginEvent(longName);
    Ctx().SetMarker(longName);
    Ctx().EndEvent();
    Ctx().EndEvent();  // nothing open: ignored
    // Four calls leave three entries, begin, marker and end, because the surplus EndEvent adds
    // none. ASSERT stops the test before the indexing below could run past the end.
    ASSERT_EQ(device->Trace().size(), 3u);
    EXPECT_EQ(device->Trace()[0], "begin " + longName);
    EXPECT_EQ(device->Trace()[2], "end");
}

// An empty slot reads zero even right after something else was bound there.
TEST_F(GpuCommandList, EmptySlotsReadZero)
{
    const uint32_t size = 4;
    Target target = MakeTarget(*device, size, size);
    Target source = MakeTarget(*device, size, size);
    const float white[4] = {1, 1, 1, 1};
    // White in the source makes any texel that is wrongly read visible as a non-zero colour.
    Ctx().ClearRenderTargetView(source.rtv.get(), white);
    auto cb = MakeConstantBuffer(*device, 16, white);
    // Adds a 2D texture, a constant buffer and a cube into one colour, so black needs all three
    // terms to be zero. Alpha is fixed at 1, which keeps the expected black opaque.
    auto ps = MakeShader(*device, ShaderStage::Pixel, R"(#version 450 core
layout(location = 0) out vec4 color;
layout(std140, binding = 7) uniform Extra { vec4 extra; };
layout(binding = 5) uniform sampler2D image;
layout(binding = 6) uniform samplerCube cube;
void main() { color = vec4(texture(image, vec2(0.5)).rgb + extra.rgb + texture(cube, vec3(1, 0, 0)).rgb, 1.0); }
)");
    BindTarget(Ctx(), target);
    Ctx().SetShader(ShaderStage::Vertex, vs.get());
    Ctx().SetShader(ShaderStage::Pixel, ps.get());
    Ctx().SetPrimitiveTopology(PrimitiveTopology::TriangleList);
    ShaderResourceView* bound[] = {source.srv.get()};
    Buffer* cbs[] = {cb.get()};
    Ctx().SetShaderResources(ShaderStage::Pixel, 5, 1, bound);
    Ctx().SetConstantBuffers(ShaderStage::Pixel, 7, 1, cbs);
    Ctx().Draw(3, 0);
    // Texture and buffer each add 1 and the sum is clamped to 255. White here proves that both
    // bindings work, so the black that follows comes from removing them.
    EXPECT_TRUE(MatchesImage(ReadPixels(*device, *target.texture), size, size,
                             [](uint32_t, uint32_t) -> std::optional<Rgba> {
                                 return Rgba{255, 255, 255, 255};
                             }));

    ShaderResourceView* none[] = {nullptr};
    Buffer* noBuffer[] = {nullptr};
    Ctx().SetShaderResources(ShaderStage::Pixel, 5, 1, none);
    Ctx().SetConstantBuffers(ShaderStage::Pixel, 7, 1, noBuffer);
    // No clear is needed in between: the draw covers the whole target and replaces the white
    // pixels.
    Ctx().Draw(3, 0);
    EXPECT_TRUE(MatchesImage(ReadPixels(*device, *target.texture), size, size,
                             [](uint32_t, uint32_t) -> std::optional<Rgba> {
                                 return Rgba{0, 0, 0, 255};
                             }));
    // A 2D view in a slot the shader reads as a cube also reads zero instead of undefined texels.
    ShaderResourceView* wrongKind[] = {source.srv.get()};
    // Slots 5 and 7 are still empty and the source is still white, so any light in the result
    // could only come from this view.
    Ctx().SetShaderResources(ShaderStage::Pixel, 6, 1, wrongKind);
    Ctx().Draw(3, 0);
    EXPECT_TRUE(MatchesImage(ReadPixels(*device, *target.texture), size, size,
                             [](uint32_t, uint32_t) -> std::optional<Rgba> {
                                 return Rgba{0, 0, 0, 255};
                             }));
}

// Rewrites a texture from the CPU twice and draws after each write. The view is bound once, before
// the loop, so it must keep showing the current contents after a discard.
TEST_F(GpuCommandList, DynamicTextureUpdatedByMapDiscard)
{
    const uint32_t size = 4;
    TextureDesc td;
    td.width = td.height = size;
    td.format = Format::B8G8R8A8_Unorm;  // the byte order of decoded video and cairo surfaces
    // Direct3D allows a discarding map only on a dynamic resource with CPU write access, so usage
    // and access flags go together.
    td.usage = Usage::Dynamic;
    td.bindFlags = BindFlags::ShaderResource;
    td.cpuAccessFlags = CpuAccess::Write;
    std::shared_ptr<Texture> texture;
    ASSERT_EQ(device->CreateTexture(td, nullptr, &texture), Result::Ok) << LastErrorMessage();
    std::shared_ptr<ShaderResourceView> srv;
    ASSERT_EQ(device->CreateShaderResourceView(texture, nullptr, &srv), Result::Ok);
    Target target = MakeTarget(*device, size, size);
    auto ps = MakeShader(*device, ShaderStage::Pixel, R"(#version 450 core
layout(location = 0) out vec4 color;
layout(binding = 0) uniform sampler2D frame;
void main() { color = texelFetch(frame, ivec2(gl_FragCoord.xy), 0); }
)");
    BindTarget(Ctx(), target);
    Ctx().SetShader(ShaderStage::Vertex, vs.get());
    Ctx().SetShader(ShaderStage::Pixel, ps.get());
    ShaderResourceView* views[] = {srv.get()};
    Ctx().SetShaderResources(ShaderStage::Pixel, 0, 1, views);
    Ctx().SetPrimitiveTopology(PrimitiveTopology::TriangleList);
    for (uint8_t frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        MappedSubresource mapped;
        ASSERT_EQ(Ctx().Map(texture.get(), 0, MapType::WriteDiscard, &mapped), Result::Ok)
            << LastErrorMessage();
        // Rows are expected without padding, 4 * 4 = 16 bytes. The loop still steps by the
        // reported pitch.
        ASSERT_EQ(mapped.rowPitch, size * 4);
        auto* bytes = static_cast<uint8_t*>(mapped.data);
        for (uint32_t y = 0; y < size; ++y)
        {
            for (uint32_t x = 0; x < size; ++x)
            {
                // For x = 2, y = 1 the offset is 1 * 16 + 2 * 4 = 24.
                uint8_t* p = bytes + y * mapped.rowPitch + x * 4;
                // The largest value is 3 * 60 + 1 = 181, so nothing wraps. Blue and red both
                // depend on the frame, so old contents would fail the second comparison: red goes
                // from 200 to 100.
                p[0] = static_cast<uint8_t>(x * 60 + frame);     // blue
                p[1] = static_cast<uint8_t>(y * 60);             // green
                p[2] = static_cast<uint8_t>(200 - frame * 100);  // red
                p[3] = 255;
            }
        }
        ASSERT_EQ(Ctx().Unmap(texture.get(), 0), Result::Ok);
        Ctx().Draw(3, 0);
        EXPECT_TRUE(MatchesImage(ReadPixels(*device, *target.texture), size, size,
                                 [&](uint32_t x, uint32_t y) -> std::optional<Rgba>
                                 {
                                     // Red comes first here but third in the mapped bytes, so
                                     // swapped channels would show. In frame 1, x = 3, y = 2 gives
                                     // (100, 120, 181, 255); rows keep their order from upload to
                                     // read-back.
                                     return Rgba{static_cast<uint8_t>(200 - frame * 100),
                                                 static_cast<uint8_t>(y * 60),
                                                 static_cast<uint8_t>(x * 60 + frame), 255};
                                 }));
    }
}

// Block-compressed data goes up as is and samples as the decoded colour.
TEST_F(GpuCommandList, BlockCompressedTextureSamples)
{
    // One BC1 block: colour0 = pure red (RGB565 0xF800), colour1 = pure blue (0x001F); all indices 0.
    const uint8_t bc1[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00};
    // One BC3 block: alpha endpoints 255/255, colour green (0x07E0) for both endpoints.
    const uint8_t bc3[16] = {255, 255, 0, 0, 0, 0, 0, 0, 0xE0, 0x07, 0xE0, 0x07, 0, 0, 0, 0};
    // The pitch counts the bytes in one row of blocks. A 4 x 4 texture is a single block, so it is
    // also the size of the data: 8 for BC1 and 16 for BC3.
    struct Case
    {
        Format format;
        const uint8_t* data;
        uint32_t pitch;
        Rgba expected;
    };
    const Case cases[] = {{Format::BC1_Unorm, bc1, 8, {255, 0, 0, 255}},
                          {Format::BC3_Unorm, bc3, 16, {0, 255, 0, 255}}};
    Target target = MakeTarget(*device, 4, 4);
    // texelFetch reads one texel per pixel without filtering, so the result is the decoded colour
    // alone.
    auto ps = MakeShader(*device, ShaderStage::Pixel, R"(#version 450 core
layout(location = 0) out vec4 color;
layout(binding = 0) uniform sampler2D image;
void main() { color = texelFetch(image, ivec2(gl_FragCoord.xy), 0); }
)");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.format));
        TextureDesc td;
        td.width = td.height = 4;
        td.format = c.format;
        // An immutable texture cannot be filled later, so the blocks have to be passed at
        // creation.
        td.usage = Usage::Immutable;
        td.bindFlags = BindFlags::ShaderResource;
        SubresourceData init{c.data, c.pitch, 0};
        std::shared_ptr<Texture> texture;
        ASSERT_EQ(device->CreateTexture(td, &init, &texture), Result::Ok) << LastErrorMessage();
        std::shared_ptr<ShaderResourceView> srv;
        ASSERT_EQ(device->CreateShaderResourceView(texture, nullptr, &srv), Result::Ok);
        BindTarget(Ctx(), target);
        Ctx().SetShader(ShaderStage::Vertex, vs.get());
        Ctx().SetShader(ShaderStage::Pixel, ps.get());
        ShaderResourceView* views[] = {srv.get()};
        Ctx().SetShaderResources(ShaderStage::Pixel, 0, 1, views);
        Ctx().SetPrimitiveTopology(PrimitiveTopology::TriangleList);
        Ctx().Draw(3, 0);
        // Exact comparison works because the endpoint channels are either all zero bits or all one
        // bits, and these expand to 0 or 255.
        EXPECT_TRUE(MatchesImage(ReadPixels(*device, *target.texture), 4, 4,
                                 [&](uint32_t, uint32_t) -> std::optional<Rgba> { return c.expected; }));
        // Read back gives the blocks unchanged.
        const auto bytes = ReadPixels(*device, *texture);
        // Compares the raw blocks and their number, so a read-back that decoded to 4 * 4 * 4 = 64
        // bytes would fail.
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()),
                  std::vector<uint8_t>(c.data, c.data + c.pitch));
    }
}

// Staging textures read back the Direct3D way: copy, then map for reading.
TEST_F(GpuCommandList, CopyToStagingThenMapForReading)
{
    Target target = MakeTarget(*device, 2, 2);
    const float color[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    Ctx().ClearRenderTargetView(target.rtv.get(), color);
    // Starting from the target's description keeps size and format equal, which a whole-resource
    // copy requires. Only usage, binding and CPU access change: in Direct3D a staging texture may
    // not be bound to the pipeline.
    TextureDesc td = target.texture->Desc();
    td.usage = Usage::Staging;
    td.bindFlags = 0;
    td.cpuAccessFlags = CpuAccess::Read;
    std::shared_ptr<Texture> staging;
    ASSERT_EQ(device->CreateTexture(td, nullptr, &staging), Result::Ok) << LastErrorMessage();
    ASSERT_EQ(Ctx().CopyResource(staging.get(), target.texture.get()), Result::Ok);
    MappedSubresource mapped;
    ASSERT_EQ(Ctx().Map(staging.get(), 0, MapType::Read, &mapped), Result::Ok) << LastErrorMessage();
    const auto* p = static_cast<const uint8_t*>(mapped.data);
    // At 2 * 4 = 8 bytes a row, byte 12 starts the second pixel of the second row, so the copy
    // must have reached the last pixel.
    EXPECT_EQ((Rgba{p[12], p[13], p[14], p[15]}), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(Ctx().Unmap(staging.get(), 0), Result::Ok);
    // Tried after Unmap, so the refusal is about a texture made for CPU reading only and not about
    // one that is still mapped.
    EXPECT_EQ(Ctx().Map(staging.get(), 0, MapType::WriteDiscard, &mapped), Result::InvalidArgument);
}

}  // namespace
}  // namespace Kiv::Gpu::Test
