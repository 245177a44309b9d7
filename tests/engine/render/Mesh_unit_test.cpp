// Meshes (bounds, material slots, upload at first draw) and the DDS texture cache, on the null backend.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "DdsWriter.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Mesh.h"
#include "engine/render/RHIDevice.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "platform/gpu/Gpu.h"
#include "tests/support/BytesRead.h"
#include "tests/support/LogCapture.h"

namespace
{

// A render device without a window on the null backend.
struct NullRhi
{
    // A constructor cannot use the ASSERT macros, because they return early, so a failed start is
    // recorded and the construction goes on.
    NullRhi()
    {
        EXPECT_TRUE(device.InitializeHeadless(Kiv::Gpu::BackendKind::Null, 64, 64, backBuffer, depthBuffer));
    }
    // Declared before the textures it fills, so that it is destroyed after them.
    RHIDevice device;
    Texture backBuffer;
    Texture depthBuffer;
};

// Sets the position alone, which is what the bounds are computed from; the other fields keep what
// MeshVertex gives them by default.
MeshVertex VertexAt(float x, float y, float z)
{
    MeshVertex v;
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    return v;
}

// The same mesh is initialised three times, so each Init has to replace the lists, bounds and slot
// count left by the one before.
TEST(Mesh, InitTakesTheListsAndComputesBoundsAndSlots)
{
    // The last values are 0, 2, 2 and 5. The expected slot count of 3 is the number of distinct
    // values, neither the four submeshes nor the highest value plus one.
    std::vector<Submesh> submeshes = {{0, 0, 3, 3, 0}, {0, 0, 3, 3, 2}, {0, 0, 3, 3, 2}, {0, 0, 3, 3, 5}};
    std::vector<MeshVertex> vertices = {VertexAt(1, 2, 3), VertexAt(-4, 5, 0.5f), VertexAt(2, -6, 7)};
    std::vector<std::uint32_t> indices = {0, 1, 2};
    Mesh mesh;
    mesh.Init("Rock", submeshes, vertices, indices);
    // Init empties the caller's lists, so a test that needs the data afterwards has to read it
    // from the mesh.
    EXPECT_TRUE(submeshes.empty());
    EXPECT_TRUE(vertices.empty());
    EXPECT_TRUE(indices.empty());
    EXPECT_EQ(mesh.name, "Rock");
    EXPECT_EQ(mesh.vertices.size(), 3u);
    EXPECT_EQ(mesh.indices.size(), 3u);
    EXPECT_EQ(mesh.materialSlotCount, 3u);
    // The corners mix vertices: -4 and 0.5 come from the second and -6 from the third, while the
    // maximum takes 2 and 7 from the third and 5 from the second. Exact comparison works because
    // the bounds are copies of input values.
    const float min[3] = {-4, -6, 0.5f};
    const float max[3] = {2, 5, 7};
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_EQ(mesh.bounds.min[axis], min[axis]) << axis;
        EXPECT_EQ(mesh.bounds.max[axis], max[axis]) << axis;
    }
    // Init leaves the GPU side alone, which is why this test needs no device.
    EXPECT_EQ(mesh.vertexBuffer.kind, GpuBufferKind::None);
    // A mesh without joints still has a skeleton object, an empty one.
    EXPECT_NE(mesh.GetSkeleton(), nullptr);
    EXPECT_TRUE(mesh.GetSkeleton()->joints.empty());

    // All positions on one side of the origin: the bounds do not include it.
    std::vector<MeshVertex> far = {VertexAt(10, 11, 12), VertexAt(20, 21, 22)};
    std::vector<Submesh> none;
    std::vector<std::uint32_t> noIndices;
    mesh.Init("Far", none, far, noIndices);
    EXPECT_EQ(mesh.bounds.min[0], 10.0f);
    EXPECT_EQ(mesh.bounds.max[2], 22.0f);
    EXPECT_EQ(mesh.materialSlotCount, 0u);
    EXPECT_TRUE(mesh.submeshes.empty());

    std::vector<MeshVertex> empty;
    mesh.Init("Empty", none, empty, noIndices);
    // Without vertices the bounds fall back to zero; the 20 left by "Far" must not survive.
    EXPECT_EQ(mesh.bounds.max[0], 0.0f);
}

TEST(Mesh, BuffersAreMadeOnceAtTheFirstDrawAndNeverForAnEmptyMesh)
{
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    ASSERT_TRUE(graphics.InitializeHeadlessDevice(Kiv::Gpu::BackendKind::Null, 64, 64, false));
    std::vector<Submesh> submeshes = {{0, 0, 3, 3, 0}};
    std::vector<MeshVertex> vertices = {VertexAt(0, 0, 0), VertexAt(1, 0, 0), VertexAt(0, 1, 0)};
    std::vector<std::uint32_t> indices = {0, 1, 2};
    Mesh mesh;
    mesh.Init("Tri", submeshes, vertices, indices);
    ASSERT_TRUE(graphics.CreateMeshBuffers(mesh));
    EXPECT_EQ(mesh.vertexBuffer.kind, GpuBufferKind::Vertex);
    // Three vertices of 104 bytes make 312, and below three indices of 4 bytes make 12. A change
    // to the layout of MeshVertex shows up here.
    EXPECT_EQ(mesh.vertexBuffer.stride, 104u);
    EXPECT_EQ(mesh.vertexBuffer.byteSize, 312u);
    EXPECT_EQ(mesh.vertexBuffer.name, "Tri_VX");
    EXPECT_EQ(mesh.vertexBuffer.buffer->DebugName(), "Tri_VX");
    EXPECT_EQ(mesh.indexBuffer.kind, GpuBufferKind::Index);
    EXPECT_EQ(mesh.indexBuffer.stride, 4u);
    EXPECT_EQ(mesh.indexBuffer.byteSize, 12u);
    EXPECT_EQ(mesh.indexBuffer.name, "Tri_IX");
    EXPECT_EQ(mesh.vertexBuffer.buffer->Desc().usage, Kiv::Gpu::Usage::Immutable);
    // Kept to compare with after the second call, which must succeed and leave the same buffer in
    // place.
    const auto first = mesh.vertexBuffer.buffer;
    ASSERT_TRUE(graphics.CreateMeshBuffers(mesh));
    EXPECT_EQ(mesh.vertexBuffer.buffer, first);
    EXPECT_EQ(mesh.vertices.size(), 3u);  // the data stays in memory

    // Never initialised, so it has neither vertices nor indices.
    Mesh empty;
    EXPECT_FALSE(graphics.CreateMeshBuffers(empty));
    EXPECT_EQ(empty.vertexBuffer.buffer, nullptr);
    EXPECT_EQ(empty.indexBuffer.buffer, nullptr);

    // Vertices alone are not enough: without indices the call reports failure.
    std::vector<MeshVertex> someVertices = {VertexAt(0, 0, 0)};
    std::vector<std::uint32_t> noIndices;
    std::vector<Submesh> noSubmeshes;
    Mesh noIndexMesh;
    noIndexMesh.Init("NoIndex", noSubmeshes, someVertices, noIndices);
    EXPECT_FALSE(graphics.CreateMeshBuffers(noIndexMesh));
    EXPECT_EQ(noIndexMesh.indexBuffer.buffer, nullptr);
}

// Gives each test a device and a folder of its own. The tests hold their caches and textures as
// locals, so these are gone before the fixture releases the device.
class TextureCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rhi = std::make_unique<NullRhi>();
        // The test's name in the path keeps the tests of this fixture out of each other's files.
        folder = std::filesystem::temp_directory_path() /
                 ("kiv_texture_cache_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path Write(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        const std::filesystem::path path = folder / name;
        EXPECT_TRUE(DdsWriter::WriteFile(path.string(), bytes));
        return path;
    }

    std::unique_ptr<NullRhi> rhi;
    std::filesystem::path folder;
};

TEST_F(TextureCacheTest, APathLoadedTwiceIsOneObject)
{
    // Four pixels of 4 bytes need 16 bytes of data.
    const auto valid = DdsWriter::Build(DdsWriter::Rgba8(2, 2), std::vector<std::uint8_t>(16, 200));
    const auto path = Write("T_Rock_C.dds", valid);
    TextureCache cache;
    const auto first = cache.Load(rhi->device, path);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.Load(rhi->device, path), first);
    EXPECT_EQ(cache.Size(), 1u);
    ASSERT_NE(first->shaderResourceView, nullptr);
    EXPECT_EQ(first->resource, nullptr);  // only the view is kept
    // The debug names come from the file name without its extension, with "_SRV" added for the
    // view.
    EXPECT_EQ(first->shaderResourceView->DebugName(), "T_Rock_C_SRV");
    EXPECT_EQ(first->shaderResourceView->GetResource()->DebugName(), "T_Rock_C");
    EXPECT_EQ(first->viewport.width, 0.0f);

    // Another file is another object.
    const auto other = cache.Load(rhi->device, Write("T_Other.dds", valid));
    ASSERT_NE(other, nullptr);
    // Both files hold the same bytes, so it is the path, not the content, that identifies a
    // texture.
    EXPECT_NE(other, first);
    EXPECT_EQ(cache.Size(), 2u);
}

// A file that is there but refused stays refused for the session: a texture that many materials name is read
// once (a refused 3 GiB texture was read again for each of them), and the refusal is named again in each
// level load that meets it. A missing file is looked for at every request.
TEST_F(TextureCacheTest, ARefusedFileIsRememberedAndAMissingOneLookedForAgain)
{
    TextureCache cache;
    const std::filesystem::path later = folder / "T_Later.dds";
    // Requested before the file exists; the same path is written and requested again further down.
    EXPECT_EQ(cache.Load(rhi->device, later), nullptr);
    // Not empty, but the zeros lack the "DDS " that opens a DDS file, so this refusal differs from
    // the next one.
    const auto broken = Write("T_Broken.dds", std::vector<std::uint8_t>(100, 0));
    const auto empty = Write("T_Empty.dds", {});
    const std::filesystem::path huge = folder / "T_Huge.dds";
    // The temporary stream closes at the end of the statement, so the four bytes are on file
    // before the resize.
    std::ofstream(huge, std::ios::binary) << "DDS ";
    // The shift needs the wide type: 3 << 30 is 3221225472, too large for a 32-bit int, and the
    // number the log line must show.
    std::filesystem::resize_file(huge, std::uintmax_t{3} << 30);
    const std::string named[] = {"T_Broken.dds\" refused: not a DDS file",
                                 "T_Empty.dds\" refused: it is empty",
                                 "T_Huge.dds\" refused: it holds 3221225472 bytes"};
    {
        const KivTest::LogCapture log;
        const std::uint64_t readBefore = KivTest::BytesReadByProcess();
        // Three rounds over three files make nine requests, yet each refusal may be logged only
        // once.
        for (int request = 0; request < 3; ++request)
        {
            for (const std::filesystem::path& path : {broken, empty, huge})
            {
                EXPECT_EQ(cache.Load(rhi->device, path), nullptr) << path;
            }
        }
        // The counter covers the whole process, so the limit of 1 MiB leaves room for small reads
        // while a single full read of the huge file would far exceed it.
        EXPECT_LT(KivTest::BytesReadByProcess() - readBefore, std::uint64_t{1} << 20);
        const std::string text = log.Text();
        for (const std::string& line : named)
        {
            const std::size_t first = text.find(line);
            EXPECT_NE(first, std::string::npos) << line << "\n" << text;
            // Searches again from just past the first hit and expects nothing. If the line was
            // missing, npos is passed through, since npos + 1 would wrap to 0 and restart the
            // search.
            EXPECT_EQ(first == std::string::npos ? first : text.find(line, first + 1), std::string::npos)
                << text;
        }
    }
    // Refused and missing files do not count towards the size.
    EXPECT_EQ(cache.Size(), 0u);

    // Mended meanwhile, a refused file stays refused, unread, and is named again in the next level load; the
    // missing one, there now, loads.
    const auto valid = DdsWriter::Build(DdsWriter::Rgba8(1, 1), {1, 2, 3, 4});
    Write("T_Broken.dds", valid);
    Write("T_Later.dds", valid);
    {
        const KivTest::LogCapture log;
        EXPECT_EQ(cache.Load(rhi->device, broken), nullptr);
        // The reason logged is still the first one, although the file on disk is now valid.
        EXPECT_NE(log.Text().find(named[0]), std::string::npos) << log.Text();
    }
    EXPECT_NE(cache.Load(rhi->device, later), nullptr);
    EXPECT_EQ(cache.Size(), 1u);

    // Cleared (as when the device goes), every file is read again.
    cache.Clear();
    // This path was refused until now, so Clear has to drop the remembered refusals along with the
    // textures.
    EXPECT_NE(cache.Load(rhi->device, broken), nullptr);
}

}  // namespace
