// The null backend, without GL: the same refusals as the gl backend, counted draws, kept bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "GpuTestHelpers.h"
#include "ValidationCases.h"

namespace Kiv::Gpu::Test
{
namespace
{

// The cases run one after another on the same device, so whatever one leaves behind is there for
// the next.
TEST(GpuNullBackend, RefusesBadInputWithTheExpectedAnswers)
{
    auto device = MakeDevice(BackendKind::Null);
    ASSERT_NE(device, nullptr);
    for (const ValidationCase& c : ValidationCases())
    {
        // A mismatch does not end the loop, so the trace is what tells which case a failure
        // belongs to.
        SCOPED_TRACE(c.name);
        const Result answer = c.run(*device);
        EXPECT_EQ(answer, c.expected) << LastErrorMessage();
    }
}

// Records three buffer writes and draws in a deferred context, replays them on the immediate one
// and checks counters and buffer contents, then does it again with the recycled list.
TEST(GpuNullBackend, RecordsDrawsAndKeepsWrittenBytes)
{
    auto device = MakeDevice(BackendKind::Null);
    ASSERT_NE(device, nullptr);
    DeviceContext& ctx = device->ImmediateContext();
    auto cb = MakeConstantBuffer(*device, 16);
    auto vs = MakeShader(*device, ShaderStage::Vertex, FullScreenVs);

    std::unique_ptr<DeviceContext> deferred;
    ASSERT_EQ(device->CreateDeferredContext(&deferred), Result::Ok);
    // It is the single skipped draw expected in the statistics below.
    deferred->Draw(3, 0);  // no vertex shader: refused
    deferred->SetShader(ShaderStage::Vertex, vs.get());
    for (uint32_t i = 1; i <= 3; ++i)
    {
        MappedSubresource mapped;
        ASSERT_EQ(deferred->Map(cb.get(), 0, MapType::WriteDiscard, &mapped), Result::Ok);
        // Each round writes different words, so the bytes read back later show which write came
        // last.
        const uint32_t words[4] = {i, i * 10, i * 100, i * 1000};
        std::memcpy(mapped.data, words, sizeof(words));
        ASSERT_EQ(deferred->Unmap(cb.get(), 0), Result::Ok);
        deferred->Draw(3, 0);
    }
    std::unique_ptr<CommandList> list;
    ASSERT_EQ(deferred->FinishCommandList(&list), Result::Ok);
    // Three writes of 16 bytes make at least 48. A list that kept only the latest contents of the
    // buffer would get by with 16.
    EXPECT_GE(list->ArenaBytes(), 3u * 16u);  // each write kept its own bytes

    ASSERT_EQ(ctx.ExecuteCommandList(*list, false), Result::Ok);
    EXPECT_EQ(device->Stats().draws, 3u);
    EXPECT_EQ(device->Stats().skippedDraws, 1u);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(device->ReadBack(*cb, &bytes), Result::Ok);
    uint32_t words[4];
    std::memcpy(words, bytes.data(), sizeof(words));
    // Replay applies the writes in order, so the buffer ends with those of i = 3, whose last word
    // is 3 * 1000.
    EXPECT_EQ(words[3], 3000u);

    // A recycled list records the next frame into the same memory, from empty.
    CommandList* first = list.get();
    // The list is moved away here, so its address had to be taken before. That address is only
    // compared later, never dereferenced.
    deferred->RecycleCommandList(std::move(list));
    // The shader is set again for the new list and is the first of the three commands counted
    // below.
    deferred->SetShader(ShaderStage::Vertex, vs.get());
    MappedSubresource mapped;
    ASSERT_EQ(deferred->Map(cb.get(), 0, MapType::WriteDiscard, &mapped), Result::Ok);
    const uint32_t next[4] = {7, 7, 7, 7};
    std::memcpy(mapped.data, next, sizeof(next));
    ASSERT_EQ(deferred->Unmap(cb.get(), 0), Result::Ok);
    deferred->Draw(3, 0);
    std::unique_ptr<CommandList> second;
    ASSERT_EQ(deferred->FinishCommandList(&second), Result::Ok);
    // The same address shows that the recycled object was reused and no new list was allocated.
    EXPECT_EQ(second.get(), first);
    EXPECT_EQ(second->Commands().size(), 3u);  // shader, buffer update, draw: nothing of the first frame
    ASSERT_EQ(ctx.ExecuteCommandList(*second, false), Result::Ok);
    // The counter belongs to the device and runs on across lists: three draws from the first and
    // one from the second.
    EXPECT_EQ(device->Stats().draws, 4u);
    ASSERT_EQ(device->ReadBack(*cb, &bytes), Result::Ok);
    std::memcpy(words, bytes.data(), sizeof(words));
    EXPECT_EQ(words[0], 7u);
}

TEST(GpuNullBackend, AnnotationGroupsStayBalanced)
{
    auto device = MakeDevice(BackendKind::Null);
    ASSERT_NE(device, nullptr);
    // Tracing is switched on before anything is recorded or executed, so the trace holds the whole
    // sequence.
    device->SetTraceEnabled(true);
    DeviceContext& ctx = device->ImmediateContext();
    std::unique_ptr<DeviceContext> deferred;
    ASSERT_EQ(device->CreateDeferredContext(&deferred), Result::Ok);
    deferred->EndEvent();  // nothing open in this list: dropped
    deferred->BeginEvent("Frame");
    deferred->SetMarker("Set Blend State");
    std::unique_ptr<CommandList> list;
    // "Frame" is still open when the list is finished.
    ASSERT_EQ(deferred->FinishCommandList(&list), Result::Ok);

    ctx.BeginEvent("Outer");
    ASSERT_EQ(ctx.ExecuteCommandList(*list, false), Result::Ok);
    ctx.EndEvent();
    ctx.EndEvent();  // one too many on the immediate context: ignored
    // The first "end" closes "Frame", which the list itself never closed, and the second closes
    // "Outer". The two surplus EndEvent calls leave no entry.
    const std::vector<std::string> expected = {"begin Outer", "begin Frame", "marker Set Blend State", "end",
                                               "end"};
    EXPECT_EQ(device->Trace(), expected);
}

TEST(GpuNullBackend, AdapterCountCanBeForcedForTests)
{
    // A fatal check, because the next line reads element 0.
    ASSERT_EQ(EnumerateAdapters().size(), 1u);
    EXPECT_GT(EnumerateAdapters()[0].dedicatedVideoMemory, 0u);
    SetAdapterCountForTests(0);
    EXPECT_TRUE(EnumerateAdapters().empty());
    // A negative count brings the real enumeration back. The check before it is not fatal, so a
    // failure there still reaches this call and later tests do not inherit the forced zero.
    SetAdapterCountForTests(-1);
    EXPECT_EQ(EnumerateAdapters().size(), 1u);
}

TEST(GpuNullBackend, FormatTableSizes)
{
    struct Case
    {
        Format format;
        uint32_t width;
        uint32_t height;
        uint32_t rowPitch;
        uint32_t rows;
    };
    // Block formats round up to whole 4x4 blocks: BC1 at 5x5 is 2 blocks of 8 bytes per row and 2
    // rows, and BC3 at 1x1 still takes one block of 16 bytes. The other rows are tightly packed:
    // three B5G6R5 pixels take 6 bytes, not padded to 8.
    const Case cases[] = {
        {Format::R8G8B8A8_Unorm, 5, 3, 20, 3},     {Format::BC1_Unorm, 5, 5, 16, 2},
        {Format::BC3_Unorm, 1, 1, 16, 1},          {Format::BC7_Unorm, 8, 4, 32, 1},
        {Format::R32G32B32_Float, 2, 2, 24, 2},    {Format::B5G6R5_Unorm, 3, 1, 6, 1},
        {Format::R16G16B16A16_Float, 2, 1, 16, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.format));
        EXPECT_EQ(RowPitchOf(c.format, c.width), c.rowPitch);
        EXPECT_EQ(RowCountOf(c.format, c.height), c.rows);
    }
    // A value the table does not know must answer with no capabilities.
    EXPECT_EQ(GetFormatInfo(static_cast<Format>(500)).caps, 0u);
    EXPECT_NE(GetFormatInfo(Format::A8_Unorm).caps & FormatCaps::Texture, 0u);
}

}  // namespace
}  // namespace Kiv::Gpu::Test
