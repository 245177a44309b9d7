/*
 * Checks how a library builds its built-in shapes, turns imported vertices and FBX parts into one
 * mesh, and keeps meshes and materials under the exact text they were asked for by. One fixture
 * brackets each test with the importer's start and shutdown; the other points the global asset
 * root at a fresh folder and puts it back afterwards. The built-in and vertex conversion tests
 * need neither. Caching is checked by comparing shared pointers and by adding, swapping or
 * removing files between two requests, so the order of the steps inside a test is part of what it
 * proves.
 */
#include "engine/assets/MeshLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/ModelImporter.h"
#include "engine/assets/RefusedFiles.h"
#include "engine/render/Material.h"

namespace
{
namespace fs = std::filesystem;

std::string MeshFixture(const char* name)
{
    return (fs::path(KIV_FBX_FIXTURE_DIR) / name).string();
}

// The importer has to be initialized before a request that reads a model. The library is a member,
// so it is destroyed after TearDown: its meshes outlive the importer's shutdown and must not
// depend on it.
class MeshLibraryTest : public testing::Test
{
protected:
    void SetUp() override { ModelImporter::Initialize(); }
    void TearDown() override { ModelImporter::Shutdown(); }

    Kiv::MeshLibrary library;
};

// One expected vertex, with its position and first UV set. The fourth position component is not
// listed because ExpectBuiltin requires 1 for it.
struct Corner
{
    float x, y, z, u, v;
};

// The normal and tangent of each face of four corners.
struct FaceFrame
{
    std::array<float, 3> normal;
    std::array<float, 3> tangent;
};

// Compares a whole built-in mesh with its tables. Corners come in runs of four per face, so a
// normal and tangent are listed once per face and looked up by corner number divided by four.
// Floats are compared exactly, which works because the tables hold small whole numbers.
void ExpectBuiltin(const Mesh& mesh, const char* name, const std::vector<Corner>& corners,
                   const std::vector<std::uint32_t>& indices, const std::vector<FaceFrame>& faces)
{
    SCOPED_TRACE(name);
    EXPECT_EQ(mesh.name, name);
    // Guards the indexing below. A failed ASSERT leaves this helper only, and the calling test
    // goes on.
    ASSERT_EQ(mesh.vertices.size(), corners.size());
    for (std::size_t i = 0; i < corners.size(); ++i)
    {
        const MeshVertex& v = mesh.vertices[i];
        const Corner& c = corners[i];
        EXPECT_EQ((std::array<float, 4>{v.position[0], v.position[1], v.position[2], v.position[3]}),
                  (std::array<float, 4>{c.x, c.y, c.z, 1.0f}))
            << "vertex " << i;
        EXPECT_EQ((std::array<float, 2>{v.uv0[0], v.uv0[1]}), (std::array<float, 2>{c.u, c.v}))
            << "vertex " << i;
        // Corner 9, for example, belongs to face 9 / 4 = 2, so the table needs at least three
        // faces by then.
        ASSERT_LT(i / 4, faces.size());
        EXPECT_EQ((std::array<float, 3>{v.normal[0], v.normal[1], v.normal[2]}), faces[i / 4].normal)
            << "vertex " << i;
        EXPECT_EQ((std::array<float, 3>{v.tangent[0], v.tangent[1], v.tangent[2]}), faces[i / 4].tangent)
            << "vertex " << i;
        // Built-ins are unskinned and untinted: white in all four channels, bone 0 with no weight
        // in each slot, and a zeroed second UV set.
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(v.colour[k], 1.0f);
            EXPECT_EQ(v.boneIds[k], 0u);
            EXPECT_EQ(v.skinWeights[k], 0.0f);
        }
        EXPECT_EQ(v.uv1[0], 0.0f);
        EXPECT_EQ(v.uv1[1], 0.0f);
    }
    EXPECT_EQ(mesh.indices, indices);
    ASSERT_EQ(mesh.submeshes.size(), 1u);
    const Submesh& s = mesh.submeshes[0];
    // One submesh spans both lists from offset 0. For the cube that means 24 vertices and 36
    // indices.
    EXPECT_EQ((std::array<std::uint32_t, 4>{s.VertexOffset, s.IndexOffset, s.VertexCount, s.IndexCount}),
              (std::array<std::uint32_t, 4>{0, 0, static_cast<std::uint32_t>(corners.size()),
                                            static_cast<std::uint32_t>(indices.size())}));
    EXPECT_EQ(s.MaterialIndex, 0);
    EXPECT_EQ(mesh.materialSlotCount, 1u);
    EXPECT_TRUE(mesh.GetSkeleton()->joints.empty());
}

// Takes the expected box as three minimum values followed by three maximum values, compared
// exactly.
void ExpectBounds(const Mesh& mesh, std::array<float, 6> expected)
{
    EXPECT_EQ((std::array<float, 6>{mesh.bounds.min[0], mesh.bounds.min[1], mesh.bounds.min[2],
                                    mesh.bounds.max[0], mesh.bounds.max[1], mesh.bounds.max[2]}),
              expected);
}

TEST(MeshLibraryBuiltins, CubeAndPlaneAsTabulated)
{
    // Built without an importer context: a look-up that missed the cache would fail.
    Kiv::MeshLibrary library;
    library.CreateCube();
    library.CreatePlane();

    // Each row is x, y, z, u, v and each run of four is one face. The faces share no vertices,
    // because a cube corner needs another normal on each of its three faces, hence 24 rows and not
    // 8.
    const std::vector<Corner> cube = {
        {-50, -50, 50, 0, 1},  {50, -50, 50, 1, 1},  {50, 50, 50, 1, 0},   {-50, 50, 50, 0, 0},
        {-50, -50, -50, 1, 1}, {-50, 50, -50, 1, 0}, {50, 50, -50, 0, 0},  {50, -50, -50, 0, 1},
        {-50, 50, 50, 0, 1},   {50, 50, 50, 1, 1},   {50, 50, -50, 1, 0},  {-50, 50, -50, 0, 0},
        {-50, -50, -50, 0, 0}, {50, -50, -50, 1, 0}, {50, -50, 50, 1, 1},  {-50, -50, 50, 0, 1},
        {50, -50, -50, 0, 1},  {50, 50, -50, 0, 0},  {50, 50, 50, 1, 0},   {50, -50, 50, 1, 1},
        {-50, -50, 50, 1, 1},  {-50, 50, 50, 1, 0},  {-50, 50, -50, 0, 0}, {-50, -50, -50, 0, 1}};
    // Face f uses 4f plus 0, 1, 2, 2, 3, 0, so face 2 gives 8, 9, 10, 10, 11, 8.
    const std::vector<std::uint32_t> cubeIndices = {0,  1,  2,  2,  3,  0,  4,  5,  6,  6,  7,  4,
                                                    8,  9,  10, 10, 11, 8,  12, 13, 14, 14, 15, 12,
                                                    16, 17, 18, 18, 19, 16, 20, 21, 22, 22, 23, 20};
    // Outward face normals (they agree with the clockwise front faces), tangents along growing u.
    const std::vector<FaceFrame> cubeFaces = {{{0, 0, 1}, {1, 0, 0}}, {{0, 0, -1}, {-1, 0, 0}},
                                              {{0, 1, 0}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}},
                                              {{1, 0, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}}};
    const std::shared_ptr<Mesh> cubeMesh = library.GetMesh("Cube");
    ASSERT_NE(cubeMesh, nullptr);
    ExpectBuiltin(*cubeMesh, "Cube", cube, cubeIndices, cubeFaces);
    for (std::size_t face = 0; face < 6; ++face)
    {
        // Every face winds the same way around its outward normal, so the normals agree with the culling.
        const MeshVertex* v = &cubeMesh->vertices[face * 4];
        // The cross product of two edges of the first triangle must point to the same side as the
        // stored normal. For face 0 the edges are (100, 0, 0) and (100, 100, 0), their cross
        // product is (0, 0, 10000), and its dot product with (0, 0, 1) is 10000.
        const float e1[3] = {v[1].position[0] - v[0].position[0], v[1].position[1] - v[0].position[1],
                             v[1].position[2] - v[0].position[2]};
        const float e2[3] = {v[2].position[0] - v[0].position[0], v[2].position[1] - v[0].position[1],
                             v[2].position[2] - v[0].position[2]};
        const float cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                e1[0] * e2[1] - e1[1] * e2[0]};
        EXPECT_GT(cross[0] * v[0].normal[0] + cross[1] * v[0].normal[1] + cross[2] * v[0].normal[2], 0.0f)
            << "face " << face;
    }
    ExpectBounds(*cubeMesh, {-50, -50, -50, 50, 50, 50});

    // A square of side 2 at height 0, with u growing along x and v along z. Its first triangle has
    // edges (-2, 0, 0) and (-2, 0, 2), whose cross product (0, 4, 0) agrees with the upward
    // normal.
    const std::vector<Corner> plane = {
        {1, 0, -1, 1, 0}, {-1, 0, -1, 0, 0}, {-1, 0, 1, 0, 1}, {1, 0, 1, 1, 1}};
    const std::shared_ptr<Mesh> planeMesh = library.GetMesh("Plane");
    ASSERT_NE(planeMesh, nullptr);
    ExpectBuiltin(*planeMesh, "Plane", plane, {0, 1, 2, 2, 3, 0}, {{{0, 1, 0}, {1, 0, 0}}});
    ExpectBounds(*planeMesh, {-1, 0, -1, 1, 0, 1});

    // One shared object per name until the built-in is made again, which replaces the entry.
    EXPECT_EQ(library.GetMesh("Cube"), cubeMesh);
    EXPECT_EQ(library.GetMesh("Plane"), planeMesh);
    library.CreateCube();
    // The test still holds the old cube, so its address cannot be used again and unequal pointers
    // do prove a new object. Holders of a replaced mesh keep the old one.
    EXPECT_NE(library.GetMesh("Cube"), cubeMesh);
    EXPECT_EQ(library.GetMesh("cube"), nullptr) << "names are exact";
}

TEST(MeshLibraryConversion, VertexKeepsSetZeroColourAndTwoUvSets)
{
    ImportedVertex in;
    // Every float slot gets its own running number, so an expected value tells which slot it came
    // from: position 1 to 4, colours 5 to 20, UVs 21 to 28, normal 29 to 31, tangent 32 to 34,
    // binormal 35 to 37, weights 38 to 41.
    float next = 1.0f;
    auto fill = [&next](float* values, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            values[i] = next++;
        }
    };
    fill(in.position, 4);
    fill(&in.colours[0][0], 16);
    fill(&in.uvs[0][0], 8);
    fill(in.normal, 3);
    fill(in.tangent, 3);
    fill(in.binormal, 3);
    fill(in.boneWeights, 4);
    // The ids sit on both sides of the limit: 127 is the last one kept and 128 the first one
    // dropped. The last slot uses bone 0 with a real weight, to tell it from an emptied slot.
    in.boneIds[0] = 7;
    in.boneIds[1] = 127;
    in.boneIds[2] = 128;  // beyond the palette: dropped with its weight
    in.boneIds[3] = 0;

    // The fourth position component went in as 4 and has to come out as 1.
    const MeshVertex out = Kiv::MeshLibrary::ConvertVertex(in);
    EXPECT_EQ((std::array<float, 4>{out.position[0], out.position[1], out.position[2], out.position[3]}),
              (std::array<float, 4>{1, 2, 3, 1}));
    EXPECT_EQ((std::array<float, 4>{out.colour[0], out.colour[1], out.colour[2], out.colour[3]}),
              (std::array<float, 4>{5, 6, 7, 8}))
        << "colour set 0; sets 1 to 3 are dropped";
    EXPECT_EQ((std::array<float, 4>{out.uv0[0], out.uv0[1], out.uv1[0], out.uv1[1]}),
              (std::array<float, 4>{21, 22, 23, 24}))
        << "UV sets 0 and 1; sets 2 and 3 are dropped";
    EXPECT_EQ((std::array<float, 6>{out.normal[0], out.normal[1], out.normal[2], out.tangent[0],
                                    out.tangent[1], out.tangent[2]}),
              (std::array<float, 6>{29, 30, 31, 32, 33, 34}))
        << "normal and tangent; the binormal is dropped";
    EXPECT_EQ((std::array<std::uint32_t, 4>{out.boneIds[0], out.boneIds[1], out.boneIds[2], out.boneIds[3]}),
              (std::array<std::uint32_t, 4>{7, 127, 0, 0}));
    // A dropped influence becomes bone 0 with weight 0. The other weights keep their values and
    // are not scaled up to make good the loss.
    EXPECT_EQ((std::array<float, 4>{out.skinWeights[0], out.skinWeights[1], out.skinWeights[2],
                                    out.skinWeights[3]}),
              (std::array<float, 4>{38, 39, 0, 41}));
}

// Follows a triangle and a quad through the import. The triangle takes vertices 0 to 2 and indices
// 0 to 2, so the quad starts at 3 in both lists and adds 4 vertices and 6 indices, which makes 7
// and 9 in total.
TEST_F(MeshLibraryTest, PartsBecomeSubmeshesWithRunningOffsets)
{
    const std::string path = MeshFixture("two_parts.fbx");
    const std::shared_ptr<Mesh> mesh = library.GetMesh(path);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->name, path);
    ASSERT_EQ(mesh->submeshes.size(), 2u);
    const Submesh& tri = mesh->submeshes[0];
    const Submesh& quad = mesh->submeshes[1];
    // The 64-bit element type lets the offsets, counts and material index stand in one array
    // without narrowing.
    EXPECT_EQ((std::array<std::int64_t, 5>{tri.VertexOffset, tri.IndexOffset, tri.VertexCount, tri.IndexCount,
                                           tri.MaterialIndex}),
              (std::array<std::int64_t, 5>{0, 0, 3, 3, 0}));
    EXPECT_EQ((std::array<std::int64_t, 5>{quad.VertexOffset, quad.IndexOffset, quad.VertexCount,
                                           quad.IndexCount, quad.MaterialIndex}),
              (std::array<std::int64_t, 5>{3, 3, 4, 6, 1}));
    EXPECT_EQ(mesh->materialSlotCount, 2u);
    ASSERT_EQ(mesh->vertices.size(), 7u);
    ASSERT_EQ(mesh->indices.size(), 9u);

    // Every index addresses the combined list: the quad's triangles reach its own corners only.
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_LT(mesh->indices[i], 3u);
    }
    // The set folds the quad's six indices into its four corners. They already include the part's
    // vertex offset; adding VertexOffset once more would turn 6 into 9, past the seven vertices.
    std::set<std::uint32_t> quadCorners(mesh->indices.begin() + 3, mesh->indices.end());
    EXPECT_EQ(quadCorners, (std::set<std::uint32_t>{3, 4, 5, 6}));
    for (std::uint32_t v = 3; v < 7; ++v)
    {
        const MeshVertex& vertex = mesh->vertices[v];
        EXPECT_GE(vertex.position[0], 100.0f) << v;
        EXPECT_EQ(vertex.position[3], 1.0f);
        EXPECT_EQ(vertex.normal[1], 1.0f);
        EXPECT_NEAR(vertex.uv1[0], 0.25f, 1e-6f) << "UV set 1";
        EXPECT_NEAR(vertex.uv1[1], 0.5f, 1e-6f) << "stored as 1 - v";
        EXPECT_NEAR(vertex.colour[1], 0.5f, 1e-6f);
        EXPECT_NEAR(vertex.colour[2], 0.25f, 1e-6f);
    }
    // The quad's first triangle runs (100, 0, 0), (100, 0, 100), (200, 0, 0) in the file.
    const MeshVertex& first = mesh->vertices[mesh->indices[3]];
    const MeshVertex& second = mesh->vertices[mesh->indices[4]];
    EXPECT_EQ(first.position[2], 0.0f);
    EXPECT_EQ(second.position[2], 100.0f);
    // The importer's box holds the origin and every vertex.
    ExpectBounds(*mesh, {0, 0, 0, 200, 50, 100});

    EXPECT_EQ(library.GetMesh(path), mesh) << "cached";
    // The extra "." names the same file, but the cache key is the text as given and is not
    // normalised. Callers that spell a path in two ways get two meshes.
    const std::string otherSpelling = (fs::path(KIV_FBX_FIXTURE_DIR) / "." / "two_parts.fbx").string();
    const std::shared_ptr<Mesh> other = library.GetMesh(otherSpelling);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, mesh) << "another text is another entry";
    EXPECT_NE(library.ImportMesh(path).get(), mesh.get()) << "an import does not use the cache";
}

// A file that is absent leaves nothing behind in the cache, unlike one that is present but
// refused, which the next test covers. That lets a model be added while the program runs.
TEST_F(MeshLibraryTest, MissingFilesAreLookedForAgainAndWarningsAccepted)
{
    const fs::path folder = fs::path(testing::TempDir()) / "mesh_library_retry";
    // Clears what an interrupted run may have left, since a later.fbx already in place would make
    // the first look-up succeed.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string later = (folder / "later.fbx").string();
    EXPECT_EQ(library.GetMesh(later), nullptr);
    EXPECT_EQ(library.ImportMesh(later), nullptr);
    fs::copy_file(MeshFixture("weld.fbx"), later);
    const std::shared_ptr<Mesh> mesh = library.GetMesh(later);
    ASSERT_NE(mesh, nullptr) << "the failure was not cached";
    EXPECT_EQ(mesh->vertices.size(), 4u);

    EXPECT_EQ(library.GetMesh(MeshFixture("not_fbx.fbx")), nullptr);
    EXPECT_EQ(library.GetMesh(MeshFixture("skeleton_only.fbx")), nullptr) << "nothing imported";

    // A mesh without UV sets imports with a warning and is cached like any other.
    const std::shared_ptr<Mesh> noUv = library.GetMesh(MeshFixture("no_uv.fbx"));
    ASSERT_NE(noUv, nullptr);
    EXPECT_EQ(library.GetMesh(MeshFixture("no_uv.fbx")), noUv);
    fs::remove_all(folder);
}

// A model or animation file that is there but refused (damaged, or something other than a file within its
// bound) is not read again in the session: later requests get none at once, even once a good file stands in
// its place, and each level load that asks for it names it again.
TEST_F(MeshLibraryTest, RefusedFilesAreRememberedAndNamedAgainInEachLevelLoad)
{
    const fs::path folder = fs::path(testing::TempDir()) / "mesh_library_refused";
    fs::remove_all(folder);
    fs::create_directories(folder);
    // One way for a path to be refused; make puts the unusable thing at the path it is given.
    struct Case
    {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"damaged.fbx", [](const fs::path& file) { fs::copy_file(MeshFixture("not_fbx.fbx"), file); }},
        {"holds_no_mesh.fbx",
         [](const fs::path& file) { fs::copy_file(MeshFixture("skeleton_only.fbx"), file); }},
        {"a_folder.fbx", [](const fs::path& file) { fs::create_directory(file); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path file = folder / c.name;
        c.make(file);
        // Starts an empty list of named files. Without it the names from the case before would
        // still be counted and the size below would not be 1.
        Kiv::RefusedFiles::BeginLevelLoad();
        EXPECT_EQ(library.GetMesh(file.string()), nullptr);
        // The same file is asked for as a mesh and as a clip, yet it may appear in the list just
        // once per level load.
        EXPECT_EQ(library.GetAnimation("Take", file.string()), nullptr);
        ASSERT_EQ(Kiv::RefusedFiles::NamedSinceLevelLoad().size(), 1u) << "named once";

        // A good model in its place is not read: the refusal holds for the session.
        fs::remove_all(file);
        fs::copy_file(MeshFixture("weld.fbx"), file);
        EXPECT_EQ(library.GetMesh(file.string()), nullptr);
        EXPECT_EQ(library.GetAnimation("Take", file.string()), nullptr);
        EXPECT_EQ(Kiv::RefusedFiles::NamedSinceLevelLoad().size(), 1u);
        // A new level load empties the list but not the memory of refusals, so the single request
        // below is answered with none and names the file again.
        Kiv::RefusedFiles::BeginLevelLoad();
        EXPECT_EQ(library.GetMesh(file.string()), nullptr);
        EXPECT_EQ(Kiv::RefusedFiles::NamedSinceLevelLoad(),
                  std::vector<std::string>{Kiv::RefusedFiles::AssetName(file)})
            << "named again in the next level load";
        EXPECT_NE(library.ImportMesh(file.string()), nullptr) << "an import does not use the cache";
    }

    // A model that holds no animation is refused as a clip, and stays a model.
    const fs::path model = folder / "no_animation.fbx";
    fs::copy_file(MeshFixture("weld.fbx"), model);
    Kiv::RefusedFiles::BeginLevelLoad();
    EXPECT_EQ(library.GetAnimation("Take", model.string()), nullptr);
    EXPECT_NE(library.GetMesh(model.string()), nullptr) << "refused as a clip, read as a model";
    // The list is reached through static calls and outlives this test, so it is emptied here for
    // whatever runs next.
    Kiv::RefusedFiles::BeginLevelLoad();
    fs::remove_all(folder);
}

TEST_F(MeshLibraryTest, SkeletonKeepsAtMostThePaletteAndPlacesSockets)
{
    const std::shared_ptr<Mesh> mesh = library.GetMesh(MeshFixture("many_joints.fbx"));
    ASSERT_NE(mesh, nullptr);
    const Skeleton& skeleton = *mesh->GetSkeleton();
    // Ends the test early if the list is short, since joint 127 is read below. The name look-up
    // has the same size, so a refused joint cannot be found by name either.
    ASSERT_EQ(skeleton.joints.size(), Skeleton::MaxJoints);
    EXPECT_EQ(skeleton.jointIndex.size(), Skeleton::MaxJoints);
    EXPECT_FALSE(skeleton.jointIndex.contains("J128"));
    EXPECT_EQ(skeleton.joints[127].name, "J127");
    // The joints checked here form a chain: 5 has 6 as its child and 127 has 126 as its parent.
    // The chain is cut after 127, so that joint must not list a child index past the end of the
    // list.
    EXPECT_EQ(skeleton.joints[127].parent, 126);
    EXPECT_TRUE(skeleton.joints[127].children.empty()) << "the refused joints are no one's children";
    EXPECT_EQ(skeleton.joints[5].children, std::vector<std::int32_t>{6});

    // Sockets whose joint is in the list hang on it; the others keep only their socket entry.
    ASSERT_EQ(skeleton.sockets.size(), 3u);
    EXPECT_EQ(skeleton.joints[0].sockets, std::vector<std::string>{"Base_socket"});
    for (const Joint& joint : skeleton.joints)
    {
        for (const std::string& socket : joint.sockets)
        {
            EXPECT_EQ(socket, "Base_socket") << joint.name;
        }
    }
    EXPECT_EQ(skeleton.sockets.at("Tip_socket").name, "Tip_socket");
    // A socket transform keeps its translation in row 3, so (3, 2) is z and (3, 0) is x. The
    // inverse bind matrices of the joints are stored transposed and keep theirs in column 3.
    EXPECT_NEAR(skeleton.sockets.at("Free_socket").transform(3, 2), 3.0f, 1e-5f);
    EXPECT_NEAR(skeleton.sockets.at("Base_socket").transform(3, 0), 1.0f, 1e-5f);

    // No vertex leans on a refused joint.
    bool sawShared = false;
    for (const MeshVertex& v : mesh->vertices)
    {
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_LT(v.boneIds[k], Skeleton::MaxJoints);
        }
        if (v.position[0] == 5.0f)
        {
            sawShared = true;
            // The vertex was bound half to a kept joint and half to a refused one. What remains is
            // 0.5, as the import does not bring the sum back to 1.
            EXPECT_NEAR(v.skinWeights[0] + v.skinWeights[1] + v.skinWeights[2] + v.skinWeights[3], 0.5f,
                        1e-6f)
                << "the refused joint's half is dropped";
        }
    }
    EXPECT_TRUE(sawShared);
}

TEST_F(MeshLibraryTest, SampleModelsWithBoundsAndSkeleton)
{
    const fs::path assets = KIV_ASSET_DIR;
    const std::shared_ptr<Mesh> crate = library.GetMesh((assets / "Meshes/SM_Crate.fbx").string());
    ASSERT_NE(crate, nullptr);
    ExpectBounds(*crate, {-50, 0, -50, 50, 100, 50});
    // Six faces with four corners and two triangles each give 24 vertices and 36 indices, the same
    // layout as the built-in cube, though this crate stands on height 0.
    EXPECT_EQ(crate->vertices.size(), 24u);
    EXPECT_EQ(crate->indices.size(), 36u);
    EXPECT_TRUE(crate->GetSkeleton()->joints.empty());

    const std::shared_ptr<Mesh> player = library.GetMesh((assets / "Meshes/SK_Player.fbx").string());
    ASSERT_NE(player, nullptr);
    ExpectBounds(*player, {-42, 0, -31, 42, 254, 22});
    const Skeleton& skeleton = *player->GetSkeleton();
    // One expected joint. Its row in the table is its index, and parent and children refer to
    // rows: Spine is row 4, names 5, 6 and 7 as children, and those three name 4 as parent. The
    // root has parent -1, and each parent stands before its children.
    struct Expected
    {
        const char* name;
        std::int32_t parent;
        std::vector<std::int32_t> children;
        std::vector<std::string> sockets;
    };
    const Expected joints[] = {{"Root", -1, {1}, {}},
                               {"Hips", 0, {2, 3, 4}, {}},
                               {"Leg_L", 1, {}, {}},
                               {"Leg_R", 1, {}, {}},
                               {"Spine", 1, {5, 6, 7}, {"thruster_socket"}},
                               {"Head", 4, {}, {"fireStarter_socket"}},
                               {"Arm_L", 4, {}, {"speedline_l_socket"}},
                               {"Arm_R", 4, {}, {"speedline_r_socket"}}};
    ASSERT_EQ(skeleton.joints.size(), std::size(joints));
    for (std::size_t i = 0; i < std::size(joints); ++i)
    {
        const Joint& joint = skeleton.joints[i];
        EXPECT_EQ(joint.name, joints[i].name);
        EXPECT_EQ(joint.parent, joints[i].parent) << joint.name;
        EXPECT_EQ(joint.children, joints[i].children) << joint.name;
        EXPECT_EQ(joint.sockets, joints[i].sockets) << joint.name;
        // The name look-up has to lead back to the joint's own place in the list.
        EXPECT_EQ(skeleton.jointIndex.at(joint.name), i);
    }
    // The transposed inverse bind matrix of the hips, 100 units up: its translation sits in column 3.
    EXPECT_NEAR(skeleton.joints[1].inverseBindMatrix(1, 3), -100.0f, 1e-4f);
    const auto& fireStarter = skeleton.sockets.at("fireStarter_socket").transform;
    // Row 3 is the translation, so the socket sits 20 units along z from its joint.
    EXPECT_NEAR(fireStarter(3, 2), 20.0f, 1e-4f);
    // Its Y axis points forward and its X axis across: the flame's effect throws its particles along Y and
    // fans them out in the XY plane, ahead of the player.
    EXPECT_NEAR(fireStarter(1, 2), 1.0f, 1e-4f);
    EXPECT_NEAR(fireStarter(0, 0), 1.0f, 1e-4f);
    for (const MeshVertex& v : player->vertices)
    {
        // With only eight joints nothing is dropped, so each vertex keeps its full weight of 1.
        EXPECT_NEAR(v.skinWeights[0] + v.skinWeights[1] + v.skinWeights[2] + v.skinWeights[3], 1.0f, 1e-5f);
    }
}
}  // namespace

namespace
{
// Material files in an asset root of their own. A file without a pipeline reads as a material named
// only by its file (the reader sets nothing else up without shaders).
class MeshLibraryMaterials : public testing::Test
{
protected:
    void SetUp() override
    {
        previousRoot = EngineAssetRoot;
        root = fs::path(testing::TempDir()) / "mesh_library_materials";
        fs::remove_all(root);
        fs::create_directories(root / "Materials");
        // The root is global and is switched once the folders exist. The library member was
        // constructed before this, so tests that want the defaults read from here call
        // LoadDefaults themselves.
        EngineAssetRoot = root;
    }
    void TearDown() override
    {
        // Later tests in the same process would otherwise resolve their paths against a folder
        // that is about to be deleted.
        EngineAssetRoot = previousRoot;
        fs::remove_all(root);
    }

    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the library reads it. Writing to an existing path replaces its content, which the tests use
    // to mend a broken file.
    void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

    fs::path previousRoot;
    fs::path root;
    Kiv::MeshLibrary library;
};

TEST_F(MeshLibraryMaterials, DefaultsComeFromTheirFileOrStayFresh)
{
    Write(root / "Materials/M_Default.json", R"({"Name": "M_Default"})");
    // Fills the cache with the default material and both built-in shapes, which is why the file
    // can be removed afterwards without changing the answer.
    library.LoadDefaults();
    const std::shared_ptr<Material> fallback = library.GetMaterial("M_Default");
    ASSERT_NE(fallback, nullptr);
    ASSERT_NE(library.GetMesh("Cube"), nullptr);
    ASSERT_NE(library.GetMesh("Plane"), nullptr);
    fs::remove(root / "Materials/M_Default.json");
    EXPECT_EQ(library.GetMaterial("M_Default"), fallback) << "found in the cache, no file read";

    // Without the file the entry still holds a material, freshly made.
    Kiv::MeshLibrary bare;
    bare.LoadDefaults();
    ASSERT_NE(bare.GetMaterial("M_Default"), nullptr);
    EXPECT_EQ(bare.GetMaterial("M_Default")->GetName(), "");

    // A malformed default file ends the defaults with the reader's error.
    Write(root / "Materials/M_Default.json", "{\"Name\": ");
    Kiv::MeshLibrary broken;
    // Text that breaks off is not treated like an absent file: the error reaches the caller and no
    // fresh material takes its place.
    EXPECT_ANY_THROW(broken.LoadDefaults());
}

TEST_F(MeshLibraryMaterials, NamesLoadOnceFallBackAndRememberFailures)
{
    library.LoadDefaults();
    // No default file exists in this test, so this is the freshly made material. Later checks
    // compare pointers with it to tell a loaded material from the fallback.
    const std::shared_ptr<Material> fallback = library.GetMaterial("M_Default");

    // "<name>.json" under the asset root, stored under the name as asked.
    Write(root / "Materials/M_Rock.json", R"({"Name": "M_Rock"})");
    const std::shared_ptr<Material> rock = library.GetMaterial("Materials/M_Rock");
    ASSERT_NE(rock, nullptr);
    EXPECT_NE(rock, fallback);
    fs::remove(root / "Materials/M_Rock.json");
    EXPECT_EQ(library.GetMaterial("Materials/M_Rock"), rock) << "loaded once";

    // The name itself as a path when "<name>.json" does not exist.
    const fs::path bare = root / "Materials/M_Bare.material";
    Write(bare, R"({"Name": "M_Bare"})");
    const std::shared_ptr<Material> found = library.GetMaterial(bare.string());
    ASSERT_NE(found, nullptr);
    EXPECT_NE(found, fallback);

    // A name that loads under neither path answers the default, and keeps doing so after its file appears.
    EXPECT_EQ(library.GetMaterial("Materials/M_Late"), fallback);
    Write(root / "Materials/M_Late.json", R"({"Name": "M_Late"})");
    EXPECT_EQ(library.GetMaterial("Materials/M_Late"), fallback) << "the failure is remembered";

    // A malformed file raises the reader's error and stores nothing, so a mended file loads later.
    Write(root / "Materials/M_Broken.json", "{\"Name\": 3}");
    EXPECT_ANY_THROW(library.GetMaterial("Materials/M_Broken"));
    Write(root / "Materials/M_Broken.json", R"({"Name": "M_Broken"})");
    const std::shared_ptr<Material> mended = library.GetMaterial("Materials/M_Broken");
    EXPECT_NE(mended, nullptr);
    EXPECT_NE(mended, fallback);
}

// Without LoadDefaults the first failed look-up has to create the default entry itself. It is
// stored as "M_Default" as well, so the request for that name and a second failure both return the
// same object.
TEST_F(MeshLibraryMaterials, AFailureBeforeTheDefaultsLoadsTheDefaultMaterial)
{
    const std::shared_ptr<Material> missing = library.GetMaterial("Materials/M_Missing");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(library.GetMaterial("M_Default"), missing);
    EXPECT_EQ(library.GetMaterial("Materials/M_Other"), missing);
}
}  // namespace
