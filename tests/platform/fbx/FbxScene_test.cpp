#include "platform/fbx/FbxScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <utility>

#include "platform/fbx/FbxManager.h"
#include "platform/os/RegularFile.h"
#include "tests/support/PipeWatch.h"

namespace
{
using Kiv::Fbx::Matrix;
using Kiv::Fbx::MeshSection;
using Kiv::Fbx::Scene;

void ExpectNear(const Matrix& a, const Matrix& b, double tolerance = 1e-9)
{
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << r << "," << c;
        }
    }
}

TEST(FbxMatrix, ComposeInvertTranspose)
{
    const double h = std::sqrt(0.5);
    // 90 degrees about Z: the right axis turns to +Y.
    const Matrix m = Matrix::FromTranslationRotationScaling({1, 2, 3}, {h, 0, 0, h}, {2, 2, 2});
    EXPECT_NEAR(m.m[0][1], 2.0, 1e-12);
    EXPECT_NEAR(m.m[1][0], -2.0, 1e-12);
    EXPECT_EQ(m.GetRow(3), (std::array<double, 4>{1, 2, 3, 1}));
    ExpectNear(m * m.Inverse(), Matrix{});
    ExpectNear(m.Inverse() * m, Matrix{});
    EXPECT_EQ(m.Transpose().m[3][0], m.m[0][3]);
    EXPECT_EQ(m.Transpose().m[0][3], 1.0);
    Matrix singular;
    singular.m[1] = {0, 0, 0, 0};
    ExpectNear(singular.Inverse(), Matrix{});
}

TEST(FbxScene, AxisConversionByRoles)
{
    struct Case
    {
        Kiv::Fbx::GlobalSettings settings;
        std::array<double, 3> in, out;
    };
    Kiv::Fbx::GlobalSettings engine;
    Kiv::Fbx::GlobalSettings zUp;
    zUp.upAxis = 2;
    zUp.frontAxis = 1;
    zUp.frontAxisSign = -1;
    Kiv::Fbx::GlobalSettings rightHandedYUp;
    rightHandedYUp.frontAxisSign = 1;
    Kiv::Fbx::GlobalSettings broken;
    broken.frontAxis = 1;  // the same axis as up
    const Case cases[] = {
        {engine, {1, 2, 3}, {1, 2, 3}},
        {zUp, {1, 2, 3}, {1, 3, 2}},
        {rightHandedYUp, {1, 2, 3}, {1, 2, -3}},
        {broken, {1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        const Matrix s = Scene::AxisConversion(c.settings);
        for (int axis = 0; axis < 3; ++axis)
        {
            const double v = c.in[0] * s.m[0][axis] + c.in[1] * s.m[1][axis] + c.in[2] * s.m[2][axis];
            EXPECT_EQ(v, c.out[axis]) << axis;
        }
    }
}

MeshSection Polygons(const std::vector<std::vector<std::uint32_t>>& polygons)
{
    MeshSection section;
    section.polygonOffsets = {0};
    for (const auto& polygon : polygons)
    {
        section.polygonVertices.insert(section.polygonVertices.end(), polygon.begin(), polygon.end());
        section.polygonOffsets.push_back(static_cast<std::uint32_t>(section.polygonVertices.size()));
    }
    return section;
}

TEST(FbxScene, TriangulatesIntoFans)
{
    Scene scene;
    scene.sections.push_back(Polygons({{0, 1, 2, 3}, {4, 5, 6}, {7, 8}, {9, 10, 11, 12, 13}}));
    ASSERT_TRUE(scene.Triangulate());
    const MeshSection& s = scene.sections[0];
    EXPECT_EQ(s.PolygonCount(), 6u);
    EXPECT_EQ(s.polygonVertices,
              (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 9, 10, 11, 9, 11, 12, 9, 12, 13}));
}

TEST(FbxScene, GeneratesTangentsFromUvs)
{
    MeshSection section = Polygons({{0, 1, 2}});
    section.positions = {{0, 0, 0, 1}, {0, 0, 1, 1}, {1, 0, 0, 1}};
    section.normals.assign(3, {0, 1, 0, 0});
    section.uvSets[0] = {{0, 0}, {0, 1}, {1, 0}};
    ASSERT_TRUE(Scene::GenerateTangents(section));
    for (std::size_t v = 0; v < 3; ++v)
    {
        EXPECT_NEAR(section.tangents[v].x, 1.0, 1e-12);
        EXPECT_NEAR(section.binormals[v].z, 1.0, 1e-12);
    }
    MeshSection noNormals = Polygons({{0, 1, 2}});
    noNormals.positions = section.positions;
    noNormals.uvSets[0] = section.uvSets[0];
    EXPECT_FALSE(Scene::GenerateTangents(noNormals));
    EXPECT_TRUE(noNormals.tangents.empty());
}

TEST(FbxScene, SamplesChannelsBetweenKeys)
{
    Scene scene;
    scene.nodes.resize(2);
    scene.nodes[1].parent = 0;
    scene.nodes[0].local.m[3] = {0, 10, 0, 1};
    scene.nodes[1].channel = 0;
    Kiv::Fbx::Take take;
    take.ticksPerSecond = 30.0;
    Kiv::Fbx::Channel channel;
    channel.positions = {{0.0, {0, 0, 0}}, {30.0, {3, 0, 0}}};
    const double h = std::sqrt(0.5);
    channel.rotations = {{0.0, {1, 0, 0, 0}}, {30.0, {h, 0, 0, h}}};
    take.channels.push_back(channel);
    scene.takes.push_back(take);

    const Matrix half = scene.EvaluateLocalTransform(1, 0.5);
    EXPECT_NEAR(half.m[3][0], 1.5, 1e-12);
    const double quarter = std::numbers::pi / 4.0;
    EXPECT_NEAR(half.m[0][0], std::cos(quarter), 1e-9);
    EXPECT_NEAR(half.m[0][1], std::sin(quarter), 1e-9);
    const Matrix after = scene.EvaluateLocalTransform(1, 5.0);  // past the last key: held
    EXPECT_NEAR(after.m[3][0], 3.0, 1e-12);
    EXPECT_NEAR(scene.EvaluateGlobalTransform(1, 0.5).m[3][1], 10.0, 1e-12);

    scene.ConvertUnits(100.0);
    EXPECT_NEAR(scene.EvaluateGlobalTransform(1, 1.0).m[3][0], 300.0, 1e-9);
    EXPECT_NEAR(scene.EvaluateGlobalTransform(1, 1.0).m[3][1], 1000.0, 1e-9);
}

TEST(FbxManager, OpensOnlyFbxFiles)
{
    Kiv::Fbx::FbxManager manager;
    const std::string dir = KIV_FBX_FIXTURE_DIR;
    EXPECT_FALSE(manager.Open(dir + "/missing.fbx"));
    EXPECT_FALSE(manager.ErrorText().empty());
    EXPECT_FALSE(manager.Open(dir + "/not_fbx.fbx"));
    Scene scene;
    EXPECT_FALSE(manager.Import(scene));  // nothing open

    ASSERT_TRUE(manager.Open(dir + "/lod.fbx"));
    ASSERT_TRUE(manager.Import(scene));
    const int group = scene.FindNodeByName("Hull_LOD");
    ASSERT_GE(group, 0);
    EXPECT_EQ(scene.nodes[static_cast<std::size_t>(group)].type, Kiv::Fbx::NodeType::LodGroup);
    EXPECT_EQ(scene.nodes[static_cast<std::size_t>(group)].lodThresholds, (std::vector<double>{500, 1500}));
    EXPECT_EQ(scene.nodes[0].type, Kiv::Fbx::NodeType::None);
    EXPECT_EQ(scene.sections.size(), 6u);
    EXPECT_EQ(manager.AnimationStackCount(), 0);

    ASSERT_TRUE(manager.Open(dir + "/truncated.fbx"));
    EXPECT_FALSE(manager.Import(scene));
    EXPECT_TRUE(scene.nodes.empty());

    // Models that parent each other would send the reader round for ever: refused before it runs.
    ASSERT_TRUE(manager.Open(dir + "/cycle.fbx"));
    EXPECT_FALSE(manager.Import(scene));
    EXPECT_EQ(manager.ErrorText(), "The file cannot be read: a model of the file has more than one parent");
    EXPECT_TRUE(scene.nodes.empty());

    // A skin weighting a vertex the mesh does not have would stop the process inside the reader.
    ASSERT_TRUE(manager.Open(dir + "/skin_beyond_vertices_deflated.fbx"));
    EXPECT_FALSE(manager.Import(scene));
    EXPECT_EQ(manager.ErrorText(),
              "The file cannot be read: a skin cluster weights a vertex its geometry does not have");
    EXPECT_TRUE(scene.nodes.empty());
    // The reader would free the bone of a joint that two clusters of one skin link twice.
    ASSERT_TRUE(manager.Open(dir + "/skin_joint_twice.fbx"));
    EXPECT_FALSE(manager.Import(scene));
    EXPECT_EQ(manager.ErrorText(), "The file cannot be read: two clusters of a skin link joints of one name");
    EXPECT_TRUE(scene.nodes.empty());
    // Within its vertices the deflated skin is read whole.
    ASSERT_TRUE(manager.Open(dir + "/skin_within_vertices_deflated.fbx"));
    ASSERT_TRUE(manager.Import(scene));
    ASSERT_EQ(scene.sections.size(), 1u);
    ASSERT_EQ(scene.sections[0].clusters.size(), 1u);
    EXPECT_EQ(scene.sections[0].clusters[0].weights.size(), 3u);
}

// Only a regular file of at most MaxFileBytes is read, and a file its caller opened is read through the
// opened file: a named pipe is not waited on, a folder or a sparse file of 3 GiB is refused unread.
TEST(FbxManager, ReadsOnlyARegularFileOfBoundedSize)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "kiv_fbx_manager_files";
    fs::remove_all(folder);
    fs::create_directories(folder / "folder.fbx");
    std::ofstream(folder / "huge.fbx", std::ios::binary) << "; FBX 7.4.0 project file\n";
    fs::resize_file(folder / "huge.fbx", std::uintmax_t{3} << 30);
    KivTest::PipeWatch pipe({folder / "pipe.fbx"});
    const std::pair<const char*, std::string> refused[] = {
        {"folder.fbx", "it is a folder, not a regular file"},
        {"pipe.fbx", "it is a named pipe, not a regular file"},
        {"huge.fbx", "it holds 3221225472 bytes; at most " +
                         std::to_string(Kiv::Fbx::FbxManager::MaxFileBytes) + " are read"},
    };
    Kiv::Fbx::FbxManager manager;
    for (const auto& [name, why] : refused)
    {
        const std::string path = (folder / name).string();
        EXPECT_FALSE(manager.Open(path)) << name;
        EXPECT_EQ(manager.ErrorText(), "Unable to open file " + path + ": " + why);
    }
    pipe.Stop();
    EXPECT_EQ(pipe.Opened(0), 0u) << "the named pipe was opened";

    // Opened by its caller: read from the opened file, as the path's own open reads it.
    const std::string lod = std::string(KIV_FBX_FIXTURE_DIR) + "/lod.fbx";
    Kiv::Platform::RegularFile file;
    std::string why;
    ASSERT_TRUE(file.Open(lod, Kiv::Fbx::FbxManager::MaxFileBytes, why)) << why;
    ASSERT_TRUE(manager.Open(file, "lod.fbx")) << manager.ErrorText();
    Scene scene;
    ASSERT_TRUE(manager.Import(scene)) << manager.ErrorText();
    EXPECT_EQ(scene.sections.size(), 6u);
    fs::remove_all(folder);
}

// The reader inflates a deflated array when it builds from it, and leaves the zlib stream allocated when
// the stream is broken (21 KB on every import of a fuzzed file): such a file is refused before the reader
// sees it, as any damaged file is, and the same triangle with its stream whole is read.
TEST(FbxManager, RefusesADeflatedArrayThatDoesNotInflate)
{
    Kiv::Fbx::FbxManager manager;
    const std::string dir = KIV_FBX_FIXTURE_DIR;
    Scene scene;
    ASSERT_TRUE(manager.Open(dir + "/vertices_stream_broken_deflated.fbx"));
    EXPECT_FALSE(manager.Import(scene));
    EXPECT_EQ(manager.ErrorText(), "The file is truncated or its records are malformed");
    EXPECT_TRUE(scene.nodes.empty());

    ASSERT_TRUE(manager.Open(dir + "/skin_within_vertices_deflated.fbx"));
    ASSERT_TRUE(manager.Import(scene));
    ASSERT_EQ(scene.sections.size(), 1u);
    EXPECT_EQ(scene.sections[0].positions.size(), 3u);
}

// The reader copies a model's properties into its node's metadata and stops the process on a time or a
// colour with alpha, which the metadata cannot hold: such a file is refused before the reader sees it.
TEST(FbxManager, RefusesAModelHoldingATimeOrAColourWithAlpha)
{
    const std::string dir = KIV_FBX_FIXTURE_DIR;
    for (const char* name : {"model_time_property.fbx", "model_colour_alpha_property.fbx"})
    {
        Kiv::Fbx::FbxManager manager;
        Scene scene;
        ASSERT_TRUE(manager.Open(dir + "/" + name)) << name;
        EXPECT_FALSE(manager.Import(scene)) << name;
        EXPECT_EQ(manager.ErrorText(),
                  "The file cannot be read: a model holds a time or a colour with alpha among its properties")
            << name;
        EXPECT_TRUE(scene.nodes.empty()) << name;
    }
}

// Nodes sharing a name get the slots of their own model, not of the first model of that name.
TEST(FbxManager, NodesSharingANameKeepTheirOwnMaterialSlots)
{
    Kiv::Fbx::FbxManager manager;
    ASSERT_TRUE(manager.Open(std::string(KIV_FBX_FIXTURE_DIR) + "/same_names.fbx"));
    Scene scene;
    ASSERT_TRUE(manager.Import(scene));
    ASSERT_EQ(scene.nodes.size(), 7u);
    ASSERT_EQ(scene.materials.size(), 5u);
    const std::pair<const char*, int> expected[] = {{"", 0},     {"", 0},      {"Twin", 1},
                                                    {"Twin", 2}, {"Pair0", 3}, {"Pair1", 4}};
    for (std::size_t i = 0; i < 6; ++i)
    {
        const Kiv::Fbx::Node& node = scene.nodes[i + 1];
        EXPECT_EQ(node.name, expected[i].first) << i;
        EXPECT_EQ(node.type, Kiv::Fbx::NodeType::Mesh) << i;
        EXPECT_EQ(node.materials, std::vector<int>{expected[i].second}) << i;
        ASSERT_EQ(node.sections.size(), 1u) << i;
        EXPECT_EQ(scene.sections[static_cast<std::size_t>(node.sections[0])].material, expected[i].second)
            << i;
    }
}
}  // namespace
