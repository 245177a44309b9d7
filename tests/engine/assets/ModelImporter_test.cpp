/*
 * Runs ModelImporter's mesh, animation and positions imports over small FBX fixtures and the
 * sample assets, and compares what comes back with values worked out by hand. An import fills a
 * result the caller owns and returns a status that may carry counted warnings, so the tests look
 * at both. Imports need an open importer context, which the test fixture opens before and closes
 * after each of its tests; the context test opens and closes it by hand. The helper tests at the
 * end of the fixture cases need no file: they feed single vertices, bounds, matrices and a small
 * scene tree straight to the importer's static functions. The sample asset tests hold exact
 * counts, names and frames, so they change together with the assets.
 */
#include "engine/assets/ModelImporter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <set>
#include <tuple>

namespace
{
namespace fs = std::filesystem;

// Only joins the name to the folder the build passes in as KIV_FBX_FIXTURE_DIR. Nothing checks
// that the file exists, which the missing.fbx case relies on.
fs::path Fixture(const char* name)
{
    return fs::path(KIV_FBX_FIXTURE_DIR) / name;
}

// Gives each test a context of its own, because an import outside one answers NotInitialized. A
// test may close it and open another on the way, as the unreadable files do for every case, as
// long as one is open again before the next import; TearDown closes the last.
class ModelImporterTest : public testing::Test
{
protected:
    void SetUp() override { ModelImporter::Initialize(); }
    void TearDown() override { ModelImporter::Shutdown(); }
};

// Index of the first vertex at the position, -1 when none.
int FindVertex(const std::vector<ImportedVertex>& vertices, float x, float y, float z)
{
    for (std::size_t i = 0; i < vertices.size(); ++i)
    {
        const float* p = vertices[i].position;
        // Each axis may be off by just under 1e-4, and the fourth component is not looked at.
        // Vertices split by a UV seam or by normals share a position and the lowest index wins, so
        // use this where the vertices at a point agree in what is checked afterwards.
        if (std::fabs(p[0] - x) < 1e-4f && std::fabs(p[1] - y) < 1e-4f && std::fabs(p[2] - z) < 1e-4f)
        {
            return static_cast<int>(i);
        }
    }
    // Callers assert that the index is at least 0 before they cast it to std::size_t, where -1
    // would become a huge index.
    return -1;
}

// Reads the translation from row 3, where node and socket transforms keep it. The joints' bind
// matrices are stored transposed, with the translation in column 3, so they cannot be checked with
// this helper. The label goes into the message because a failure is reported at a line in here,
// not at the caller's.
void ExpectTranslation(const CommonUtilities::Matrix4x4<float>& m, float x, float y, float z,
                       const char* what)
{
    EXPECT_NEAR(m(3, 0), x, 1e-3f) << what;
    EXPECT_NEAR(m(3, 1), y, 1e-3f) << what;
    EXPECT_NEAR(m(3, 2), z, 1e-3f) << what;
}

// A plain TEST and not the fixture, since SetUp would open the context before the first check
// could find it closed.
TEST(ModelImporterContext, ImportsOutsideTheContextAnswerNotInitialized)
{
    // Used both before the first Initialize and after a Shutdown. Marks are planted in the mesh
    // and animation results beforehand, so that the checks at the end show a turned away import
    // leaving its result as it was, not clearing it.
    const auto check = []
    {
        ModelImportResult mesh;
        mesh.sourcePath = "untouched";
        AnimationImportResult animation;
        animation.name = "untouched";
        PositionsImportResult positions;
        EXPECT_EQ(ModelImporter::ImportMesh(Fixture("rig.fbx"), mesh, false, true).status,
                  ModelImportStatus::NotInitialized);
        EXPECT_EQ(ModelImporter::ImportAnimation(Fixture("rig.fbx"), animation).status,
                  ModelImportStatus::NotInitialized);
        EXPECT_EQ(ModelImporter::ImportPositions(Fixture("nav_quad.fbx"), positions, true).status,
                  ModelImportStatus::NotInitialized);
        EXPECT_EQ(mesh.sourcePath, "untouched");
        EXPECT_TRUE(mesh.parts.empty());
        EXPECT_EQ(animation.name, "untouched");
        EXPECT_TRUE(positions.parts.empty());
    };
    check();  // before Initialize
    ModelImporter::Initialize();
    ModelImporter::Initialize();  // a second call changes nothing
    ModelImportResult first;
    EXPECT_EQ(ModelImporter::ImportMesh(Fixture("weld.fbx"), first, false, true).status,
              ModelImportStatus::Success);
    // One Shutdown closes the context although Initialize ran twice: the check that follows must
    // find it closed. The calls are not counted, so an inner Initialize and Shutdown pair would
    // close the context for the outer user too.
    ModelImporter::Shutdown();
    check();                      // after Shutdown
    ModelImporter::Initialize();  // a fresh context works
    ModelImportResult again;
    EXPECT_EQ(ModelImporter::ImportMesh(Fixture("weld.fbx"), again, false, true).status,
              ModelImportStatus::Success);
    ModelImporter::Shutdown();
}

TEST_F(ModelImporterTest, FilesThatCannotBeReadAreErrors)
{
    // One expected status for each of the three imports, because they do not agree on the same
    // file: for truncated.fbx the mesh import answers NothingImported where the other two answer
    // SdkError. The last field says whether LastError holds a text once all three have run.
    struct Case
    {
        const char* file;
        std::uint8_t mesh, animation, positions;
        bool lastError;
    };
    const Case cases[] = {
        {"missing.fbx", ModelImportStatus::FileNotFound, ModelImportStatus::FileNotFound,
         ModelImportStatus::FileNotFound, false},
        {"not_fbx.fbx", ModelImportStatus::SdkError, ModelImportStatus::SdkError, ModelImportStatus::SdkError,
         true},
        // A truncated file opens as FBX but cannot be read: the mesh import then finds nothing.
        {"truncated.fbx", ModelImportStatus::NothingImported, ModelImportStatus::SdkError,
         ModelImportStatus::SdkError, true},
        // Models that parent each other: refused before assimp would recurse through them for ever.
        {"cycle.fbx", ModelImportStatus::NothingImported, ModelImportStatus::SdkError,
         ModelImportStatus::SdkError, true},
    };
    for (const Case& c : cases)
    {
        // Closes the context SetUp or the previous case opened, so that no case imports in a
        // context another file has already failed in.
        ModelImporter::Shutdown();
        ModelImporter::Initialize();
        ModelImportResult mesh;
        AnimationImportResult animation;
        PositionsImportResult positions;
        EXPECT_EQ(ModelImporter::ImportMesh(Fixture(c.file), mesh, false, true).status, c.mesh) << c.file;
        EXPECT_EQ(ModelImporter::ImportAnimation(Fixture(c.file), animation).status, c.animation) << c.file;
        EXPECT_EQ(ModelImporter::ImportPositions(Fixture(c.file), positions, true).status, c.positions)
            << c.file;
        // Read after all three imports, so it speaks for the file and not for one of them. A
        // missing file is told by its status alone and leaves the text empty.
        EXPECT_EQ(!ModelImporter::LastError().empty(), c.lastError)
            << c.file << ": " << ModelImporter::LastError();
        EXPECT_TRUE(mesh.parts.empty() && animation.frames.empty() && positions.parts.empty()) << c.file;
    }

    // A folder where the file should be is refused unread (the content reader names it), not missing.
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / "model_importer_folder.fbx";
    // Clears whatever an earlier run left under this name; a plain file there would make
    // create_directories fail. The folder's name ends in .fbx, so the extension gives no reason to
    // refuse it.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ModelImportResult mesh;
    AnimationImportResult animation;
    PositionsImportResult positions;
    EXPECT_EQ(ModelImporter::ImportMesh(folder, mesh, false, true).status, ModelImportStatus::Refused);
    EXPECT_EQ(ModelImporter::ImportAnimation(folder, animation).status, ModelImportStatus::Refused);
    EXPECT_EQ(ModelImporter::ImportPositions(folder, positions, true).status, ModelImportStatus::Refused);
    std::filesystem::remove_all(folder);
}

// The rig scene is written both as ASCII and as binary FBX; both must read the same.
class RigTest : public ModelImporterTest, public testing::WithParamInterface<const char*>
{
};
// Each TEST_P of RigTest runs once per name listed here and gets it from GetParam, so both
// encodings are held to the same expected values. Another encoding of the scene is added here
// alone.
INSTANTIATE_TEST_SUITE_P(Encodings, RigTest, testing::Values("rig.fbx", "rig_binary.fbx"));

TEST_P(RigTest, SkeletonSkinAndSocketsRoundTrip)
{
    ModelImportResult result;
    const ModelImportStatus status = ModelImporter::ImportMesh(Fixture(GetParam()), result, false, true);
    ASSERT_EQ(status.status, ModelImportStatus::Success);
    const ImportedSkeleton& skeleton = result.skeleton;
    EXPECT_EQ(skeleton.name, "Rig");
    ASSERT_EQ(skeleton.joints.size(), 3u);
    // Full name, short name without the prefix up to the colon, parent and children as indices
    // into the joint list, and the y of the inverse bind. A joint bound at height 100 has an
    // inverse that moves by -100; the spine 20 and the head another 30 above it give -120 and
    // -150.
    const std::tuple<const char*, const char*, int, std::vector<std::int32_t>, float> joints[] = {
        {"Rig:Hips", "Hips", -1, {1}, -100.0f},
        {"Rig:Spine", "Spine", 0, {2}, -120.0f},  // the null node between them is transparent
        {"Rig:Head", "Head", 1, {}, -150.0f},
    };
    for (std::size_t i = 0; i < 3; ++i)
    {
        const auto& [name, shortName, parent, children, bindY] = joints[i];
        const ImportedJoint& joint = skeleton.joints[i];
        EXPECT_EQ(joint.name, name);
        EXPECT_EQ(joint.shortName, shortName);
        EXPECT_EQ(joint.parent, parent) << name;
        EXPECT_EQ(joint.children, children) << name;
        // The lookup is keyed by the short name. Asking at() for "Rig:Hips" would throw.
        EXPECT_EQ(skeleton.jointIndexByName.at(shortName), static_cast<std::int32_t>(i));
        // The transposed inverse bind matrix: the translation sits in column 3.
        EXPECT_NEAR(joint.matrix(1, 3), bindY, 1e-4f) << name;
        EXPECT_NEAR(joint.matrix(0, 3), 0.0f, 1e-4f) << name;
        // The place of the y translation in an untransposed matrix must be empty, which together
        // with column 3 above shows that the matrix really is transposed.
        EXPECT_NEAR(joint.matrix(3, 1), 0.0f, 1e-4f) << name;
        EXPECT_NEAR(joint.matrix(0, 0), 1.0f, 1e-5f) << name;
    }

    ASSERT_EQ(skeleton.sockets.size(), 1u);
    // Unlike joints, sockets keep the prefix both in their key and in their short name. Their
    // parent is a joint index: 2 is the head.
    const ImportedSocket& socket = skeleton.sockets.at("Rig:Hand_R_socket");
    EXPECT_EQ(socket.parent, 2);
    EXPECT_EQ(socket.shortName, "Rig:Hand_R_socket");
    ExpectTranslation(socket.transform, 5, 6, 7, "socket");
    EXPECT_NEAR(socket.transform(0, 1), 1.0f, 1e-5f);  // 90 degrees about Z
    EXPECT_NEAR(socket.transform(1, 0), -1.0f, 1e-5f);

    ASSERT_EQ(result.parts.size(), 1u);
    const ImportedMeshPart& part = result.parts[0];
    EXPECT_EQ(part.name, "Body");
    EXPECT_EQ(part.indices.size(), 12u);
    struct Weights
    {
        float x, y;
        std::uint32_t ids[2];
        float weights[2];
    };
    // Position, then joint indices with their weights, strongest first: the last vertex lists
    // joint 2 with 0.6 before joint 1 with 0.4. A slot without an influence holds joint 0 with
    // weight 0, as in the first row, so an index means something only when its weight is above 0.
    const Weights expected[] = {
        {0, 100, {0, 0}, {1.0f, 0.0f}},
        {10, 120, {1, 0}, {0.75f, 0.25f}},
        {0, 150, {2, 1}, {0.6f, 0.4f}},
    };
    for (const Weights& w : expected)
    {
        const int v = FindVertex(part.vertices, w.x, w.y, 0);
        ASSERT_GE(v, 0) << w.y;
        const ImportedVertex& vertex = part.vertices[static_cast<std::size_t>(v)];
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(vertex.boneIds[i], w.ids[i]) << w.y;
            EXPECT_NEAR(vertex.boneWeights[i], w.weights[i], 1e-6f) << w.y;
        }
        EXPECT_EQ(vertex.boneWeights[2], 0.0f);
        EXPECT_NEAR(vertex.normal[2], -1.0f, 1e-6f);
        EXPECT_NEAR(vertex.uvs[0][0], w.x * 0.01f, 1e-6f);  // planar UVs, v flipped
        EXPECT_NEAR(vertex.uvs[0][1], 1.0f, 1e-6f);
        // A tangent left at zero would sum to 0, and a unit tangent in the xy plane sums to at
        // least 1. The limit of 0.5 tells the two apart without fixing a direction.
        EXPECT_GT(std::fabs(vertex.tangent[0]) + std::fabs(vertex.tangent[1]), 0.5f);  // generated
    }
    EXPECT_EQ(result.vertexCount, part.vertices.size());
    EXPECT_EQ(result.indexCount, 12u);
    ASSERT_EQ(result.materials.size(), 1u);
    EXPECT_EQ(result.materials[0].name, "M_Rig");
    EXPECT_EQ(result.sourcePath, Fixture(GetParam()).string());
    // Bounds hold the origin and every vertex.
    EXPECT_EQ(result.boundsCorners, (std::array<float, 6>{0, 0, 0, 10, 150, 0}));
}

TEST_P(RigTest, AnimationKeysAndFrameEventsRoundTrip)
{
    AnimationImportResult result;
    const ModelImportStatus status = ModelImporter::ImportAnimation(Fixture(GetParam()), result);
    ASSERT_EQ(status.status, ModelImportStatus::Success);
    EXPECT_EQ(result.name, "Wave");
    // Both ends of the take are sampled: one second at 30 frames a second has 30 steps and
    // therefore 31 frames.
    EXPECT_EQ(result.frameCount, 31u);
    ASSERT_EQ(result.frames.size(), 31u);
    EXPECT_NEAR(result.duration, 1.0, 1e-9);
    EXPECT_EQ(result.frameRate, 30.0f);
    // The list of event names keeps the prefix, while the active events of a frame, checked at the
    // end of this test, hold the short name "Step_evt". Code that matches one against the other
    // has to allow for that.
    EXPECT_EQ(result.eventNames, std::vector<std::string>{"Rig:Step_evt"});
    EXPECT_EQ(result.sourceUpAxis, 1);
    EXPECT_EQ(result.sourceUnit, 2);

    for (int f : {0, 7, 12, 30})
    {
        const AnimationImportFrame& frame = result.frames[static_cast<std::size_t>(f)];
        // Joint transforms are keyed by short name. The spine moves one unit along z per frame and
        // the hips stay put, so the global z of whatever hangs below the spine equals the frame
        // number.
        ExpectTranslation(frame.jointLocalTransforms.at("Spine"), 0, 20, static_cast<float>(f),
                          "spine local");
        const auto& head = frame.jointLocalTransforms.at("Head");
        // The head turns 3 degrees a frame about Z: 21 degrees on frame 7 and 90 on frame 30. The
        // sine stands in row 0, column 1, as it does for a positive turn when row vectors are
        // multiplied from the left.
        const double angle = 3.0 * f * std::numbers::pi / 180.0;
        EXPECT_NEAR(head(0, 0), std::cos(angle), 1e-4) << f;
        EXPECT_NEAR(head(0, 1), std::sin(angle), 1e-4) << f;
        ExpectTranslation(head, 0, 30, 0, "head local");
        ExpectTranslation(frame.jointGlobalTransforms.at("Head"), 0, 150, static_cast<float>(f),
                          "head global");
        ExpectTranslation(frame.jointGlobalTransforms.at("Hips"), 0, 100, 0, "hips global");

        // The socket rides on the head: its offset turns with the head's rotation.
        const float c = static_cast<float>(std::cos(angle)), s = static_cast<float>(std::sin(angle));
        // The local offset is the same on every frame; the global one is that offset turned by the
        // head and moved to the head's place. On frame 30 the turn is 90 degrees, so (5, 6, 7)
        // becomes (-6, 5, 7) and lands at (-6, 155, 37).
        ExpectTranslation(frame.socketLocalTransforms.at("Rig:Hand_R_socket"), 5, 6, 7, "socket local");
        ExpectTranslation(frame.socketGlobalTransforms.at("Rig:Hand_R_socket"), 5 * c - 6 * s,
                          150 + 5 * s + 6 * c, 7 + static_cast<float>(f), "socket global");
    }
    // The event is keyed (0, 5, 0) on frame 10 only, and (5, -5, 0), whose components sum to 0, on frame 11.
    for (std::size_t f = 0; f < result.frames.size(); ++f)
    {
        EXPECT_EQ(result.frames[f].activeEvents.contains("Step_evt"), f == 10) << f;
        // The size is checked as well as the name, so that the event cannot also be entered under
        // a second name, such as the one with its prefix.
        EXPECT_EQ(result.frames[f].activeEvents.size(), f == 10 ? 1u : 0u) << f;
    }
}

TEST_F(ModelImporterTest, AnimationFailuresAndWarnings)
{
    AnimationImportResult noJoints;
    EXPECT_EQ(ModelImporter::ImportAnimation(Fixture("no_joints.fbx"), noJoints).status,
              ModelImportStatus::NoJoints);
    EXPECT_TRUE(noJoints.frames.empty());

    // This file has joints but no take, which is told apart from a file without joints by its own
    // status. Either way the frames stay empty.
    AnimationImportResult noStack;
    EXPECT_EQ(ModelImporter::ImportAnimation(Fixture("skeleton_only.fbx"), noStack).status,
              ModelImportStatus::NoAnimationStack);
    EXPECT_TRUE(noStack.frames.empty());
    EXPECT_EQ(noStack.frameCount, 0u);

    ModelImportResult skeletonOnly;
    EXPECT_EQ(ModelImporter::ImportMesh(Fixture("skeleton_only.fbx"), skeletonOnly, false, true).status,
              ModelImportStatus::NothingImported);
    EXPECT_TRUE(skeletonOnly.skeleton.joints.empty());  // not written when nothing came out

    // The two joints share the short name "Arm", and a frame's transforms are kept by short name,
    // so there is room for one. The joint met first keeps the entry, the other is reported as one
    // warning, and the import still succeeds.
    AnimationImportResult twins;
    const ModelImportStatus status = ModelImporter::ImportAnimation(Fixture("duplicate_joints.fbx"), twins);
    EXPECT_EQ(status.status, ModelImportStatus::SuccessWithWarnings);
    EXPECT_EQ(status.WarningCount(ImportWarning::DuplicateJointName), 1);
    ASSERT_EQ(twins.frames.size(), 2u);
    EXPECT_EQ(twins.frames[1].jointLocalTransforms.size(), 1u);
    ExpectTranslation(twins.frames[1].jointLocalTransforms.at("Arm"), 1, 1, 0, "first Arm wins");
}

TEST_F(ModelImporterTest, TakeStartingLateIsSampledFromItsFirstFrame)
{
    AnimationImportResult result;
    ASSERT_EQ(ModelImporter::ImportAnimation(Fixture("late_take.fbx"), result).status,
              ModelImportStatus::Success);
    EXPECT_EQ(result.frameRate, 24.0f);
    EXPECT_EQ(result.frameCount, 11u);
    // Eleven frames are ten steps, so at 24 frames a second the take lasts 10/24, about 0.417
    // seconds.
    EXPECT_NEAR(result.duration, 10.0 / 24.0, 1e-9);
    ASSERT_EQ(result.frames.size(), 11u);
    for (std::size_t i = 0; i < result.frames.size(); ++i)
    {
        // The first sample must already read x = 10, and the last, i = 10, reads 20. Sample i
        // therefore lies i frames after the start of the take, not i frames after time zero.
        ExpectTranslation(result.frames[i].jointLocalTransforms.at("Late"), 10.0f + static_cast<float>(i), 0,
                          0, "late");
    }
}

TEST_F(ModelImporterTest, ZUpFileConvertsToEngineAxes)
{
    ModelImportResult mesh;
    ASSERT_TRUE(ModelImporter::ImportMesh(Fixture("zup.fbx"), mesh, false, true).Succeeded());
    EXPECT_EQ(mesh.sourceUpAxis, 2);
    ASSERT_EQ(mesh.parts.size(), 1u);
    // Z up becomes Y up: (x, y, z) -> (x, z, y).
    EXPECT_GE(FindVertex(mesh.parts[0].vertices, 10, 0, 0), 0);
    EXPECT_GE(FindVertex(mesh.parts[0].vertices, 0, 10, 0), 0);
    // A vertex still found at its unconverted place would mean that the swap was left out for it.
    EXPECT_EQ(FindVertex(mesh.parts[0].vertices, 0, 0, 10), -1);
    // The bone stands at (1, 2, 3) in the file, which becomes (1, 3, 2) with y and z swapped. The
    // inverse bind negates that to (-1, -3, -2), read from column 3. The animation below must give
    // the same (1, 3, 2), or the clip would not fit the skeleton.
    const auto& bind = mesh.skeleton.joints.at(0).matrix;
    EXPECT_NEAR(bind(0, 3), -1.0f, 1e-5f);
    EXPECT_NEAR(bind(1, 3), -3.0f, 1e-5f);
    EXPECT_NEAR(bind(2, 3), -2.0f, 1e-5f);

    AnimationImportResult animation;
    ASSERT_TRUE(ModelImporter::ImportAnimation(Fixture("zup.fbx"), animation).Succeeded());
    ExpectTranslation(animation.frames.at(1).jointLocalTransforms.at("Bone"), 1, 3, 2, "z-up bone");
}

TEST_F(ModelImporterTest, MetreFileScalesMeshesButNotAnimations)
{
    ModelImportResult mesh;
    ASSERT_TRUE(ModelImporter::ImportMesh(Fixture("metres.fbx"), mesh, false, true).Succeeded());
    EXPECT_EQ(mesh.sourceUnit, 4);
    ASSERT_EQ(mesh.parts.size(), 1u);
    // The engine works in centimetres, so a point at (1, 2, 3) metres is expected at (100, 200,
    // 300). The bind matrix and the bounds must be scaled along with the vertices, or skin and
    // skeleton would differ by a factor of 100.
    EXPECT_GE(FindVertex(mesh.parts[0].vertices, 100, 200, 300), 0);
    EXPECT_GE(FindVertex(mesh.parts[0].vertices, 200, 200, 300), 0);
    EXPECT_NEAR(mesh.skeleton.joints.at(0).matrix(1, 3), -100.0f, 1e-4f);
    EXPECT_NEAR(mesh.boundsCorners[5], 300.0f, 1e-4f);

    AnimationImportResult animation;
    ASSERT_TRUE(ModelImporter::ImportAnimation(Fixture("metres.fbx"), animation).Succeeded());
    EXPECT_EQ(animation.sourceUnit, 4);
    // Animation translations stay in the file's metres: a joint height of 1 here belongs with the
    // -100 in the mesh's bind matrix. Both results carry sourceUnit, so whoever puts a clip on a
    // skeleton can see that the lengths still need scaling.
    ExpectTranslation(animation.frames.at(2).jointLocalTransforms.at("Bone"), 0, 1, 2, "metres kept");
}

TEST_F(ModelImporterTest, NavigationPositionsShareTheirEdges)
{
    // The third argument asks for triangles. With it the single quad comes back as two polygons of
    // three corners; without it, further down, as one polygon of four in the file's order.
    PositionsImportResult triangles;
    ASSERT_EQ(ModelImporter::ImportPositions(Fixture("nav_quad.fbx"), triangles, true).status,
              ModelImportStatus::Success);
    ASSERT_EQ(triangles.parts.size(), 1u);
    EXPECT_EQ(triangles.parts[0].name, "Quad");
    EXPECT_EQ(triangles.parts[0].vertices.size(), 4u);
    ASSERT_EQ(triangles.parts[0].polygons.size(), 2u);
    EXPECT_EQ(triangles.parts[0].polygons[0].size(), 3u);

    PositionsImportResult quads;
    ASSERT_TRUE(ModelImporter::ImportPositions(Fixture("nav_quad.fbx"), quads, false).Succeeded());
    ASSERT_EQ(quads.parts.at(0).polygons.size(), 1u);
    EXPECT_EQ(quads.parts[0].polygons[0], (std::vector<std::uint32_t>{0, 1, 2, 3}));

    // Four cells written with their own corners each: welding by position leaves the 9 grid points, and
    // the edge two neighbouring cells share uses the same two indices in both.
    PositionsImportResult grid;
    ASSERT_TRUE(ModelImporter::ImportPositions(Fixture("nav_grid.fbx"), grid, true).Succeeded());
    const PositionsMeshPart& part = grid.parts.at(0);
    // Four cells with four corners each are 16 corners before welding, and the 3 x 3 points of the
    // grid after it. Each cell gives two triangles, hence 8.
    EXPECT_EQ(part.vertices.size(), 9u);
    EXPECT_EQ(part.polygons.size(), 8u);
    // The two ends of an edge between two neighbouring cells. Walking from one polygon to the next
    // over a shared edge depends on both cells naming these same two indices, which holds only if
    // the corners were welded.
    const int a = FindVertex(part.vertices, 100, 0, 0);
    const int b = FindVertex(part.vertices, 100, 0, 100);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    int polygonsOnEdge = 0;
    for (const auto& polygon : part.polygons)
    {
        const bool hasA =
            std::find(polygon.begin(), polygon.end(), static_cast<std::uint32_t>(a)) != polygon.end();
        const bool hasB =
            std::find(polygon.begin(), polygon.end(), static_cast<std::uint32_t>(b)) != polygon.end();
        // The comparison adds 1 for a triangle that uses both ends of the edge and 0 otherwise. A
        // copy of either point left over from welding would lower the sum, since the triangles on
        // one side would then use another index.
        polygonsOnEdge += hasA && hasB;
        for (std::uint32_t index : polygon)
        {
            EXPECT_LT(index, part.vertices.size());
        }
    }
    EXPECT_EQ(polygonsOnEdge, 2);  // one triangle of each cell beside the edge
    for (const ImportedVertex& v : part.vertices)
    {
        // The vertices are of the type the mesh import uses, but a positions import leaves their
        // normals at zero, so nothing that needs shading data can be fed from them.
        EXPECT_EQ(v.position[3], 1.0f);
        EXPECT_EQ(v.normal[0], 0.0f);
    }
}

TEST_F(ModelImporterTest, WeldingMergesEqualPolygonVertices)
{
    // Weld flag, vertex count and indices for two triangles with a common edge. Welded, the second
    // triangle reuses vertices 2 and 1 and adds only vertex 3. Unwelded, each of the six corners
    // keeps a vertex of its own and the indices simply count up.
    const std::tuple<bool, std::size_t, std::vector<std::uint32_t>> cases[] = {
        {true, 4, {0, 1, 2, 2, 1, 3}},
        {false, 6, {0, 1, 2, 3, 4, 5}},
    };
    for (const auto& [weld, vertexCount, indices] : cases)
    {
        ModelImportResult result;
        ASSERT_EQ(ModelImporter::ImportMesh(Fixture("weld.fbx"), result, false, weld).status,
                  ModelImportStatus::Success);
        ASSERT_EQ(result.parts.size(), 1u);
        EXPECT_EQ(result.parts[0].vertices.size(), vertexCount) << weld;
        EXPECT_EQ(result.parts[0].indices, indices) << weld;
        EXPECT_EQ(result.parts[0].materialIndex, 0);
        EXPECT_EQ(result.parts[0].vertices[0].tangent[0], 1.0f);  // the file's tangents are kept
    }
}

TEST_F(ModelImporterTest, WeldingKeepsTheOrderCornersAreFirstMetIn)
{
    // weld_strip.fbx: 40 quads in a row (see make_fixtures.py). Corners shared by neighbouring quads differ
    // only in the sign of a zero and weld; the UV seam at column 20 keeps its two points twice.
    ModelImportResult result;
    ASSERT_EQ(ModelImporter::ImportMesh(Fixture("weld_strip.fbx"), result, false, true).status,
              ModelImportStatus::Success);
    ASSERT_EQ(result.parts.size(), 1u);
    const ImportedMeshPart& part = result.parts[0];
    // Forty quads in a row have 41 columns of two points, which is 82, and the seam column is
    // stored twice, which makes 84. The indices are 40 quads times 6.
    ASSERT_EQ(part.vertices.size(), 84u);
    ASSERT_EQ(part.indices.size(), 240u);
    // Quad q's corners (bottom q, top q, top q + 1, bottom q + 1) are numbered as they are first met, and
    // each quad is the fan of two triangles from its first corner.
    for (std::uint32_t q = 0; q < 40; ++q)
    {
        // Quad 0 takes vertices 0 to 3, with its right side as top 2 and bottom 3. Quad 1 starts
        // from that side, so its corners are {3, 2, 4, 5}. At the seam quad 20 can reuse nothing
        // and takes 42 to 45, two more than the plain count, so the later formulas are shifted by
        // 2: quad 21 is {45, 44, 46, 47}.
        const std::array<std::uint32_t, 4> c = q == 0   ? std::array<std::uint32_t, 4>{0, 1, 2, 3}
                                               : q < 20 ? std::array{2 * q + 1, 2 * q, 2 * q + 2, 2 * q + 3}
                                               : q == 20
                                                   ? std::array<std::uint32_t, 4>{42, 43, 44, 45}
                                                   : std::array{2 * q + 3, 2 * q + 2, 2 * q + 4, 2 * q + 5};
        const std::vector<std::uint32_t> triangles(part.indices.begin() + 6 * q,
                                                   part.indices.begin() + 6 * q + 6);
        EXPECT_EQ(triangles, (std::vector<std::uint32_t>{c[0], c[1], c[2], c[0], c[2], c[3]})) << q;
    }
    // A welded vertex keeps the values of the corner met first: -0 x in even quads, -0 z in odd ones.
    struct Expected
    {
        std::size_t vertex;
        float x, z, u, flippedV;
        bool negativeZeroX;
    };
    // Vertex 4 is first met in quad 1, an odd one, so its normal has the negative zero in z and
    // not in x. Vertices 41 and 42 lie on the same point, x = 200, but on either side of the seam:
    // u is 2.0 up to it and 3.0 after it. A z of 10 gives a flipped v of 0.9.
    const Expected expected[] = {
        {0, 0, 0, 0.0f, 1.0f, true},     {1, 0, 10, 0.0f, 0.9f, true},   {4, 20, 10, 0.2f, 0.9f, false},
        {41, 200, 0, 2.0f, 1.0f, false}, {42, 200, 0, 3.0f, 1.0f, true}, {83, 400, 0, 5.0f, 1.0f, false},
    };
    for (const Expected& e : expected)
    {
        const ImportedVertex& v = part.vertices[e.vertex];
        EXPECT_EQ(v.position[0], e.x) << e.vertex;
        EXPECT_EQ(v.position[2], e.z) << e.vertex;
        EXPECT_FLOAT_EQ(v.uvs[0][0], e.u) << e.vertex;
        EXPECT_FLOAT_EQ(v.uvs[0][1], e.flippedV) << e.vertex;
        // The sign bit is read because -0.0 == 0.0 is true, so a plain comparison could not tell
        // which corner the vertex was taken from.
        EXPECT_EQ(std::signbit(v.normal[0]), e.negativeZeroX) << e.vertex;
        EXPECT_EQ(std::signbit(v.normal[2]), !e.negativeZeroX) << e.vertex;
    }
    // Tangents generated from the planar UVs: u along x, v along z.
    for (const ImportedVertex& v : part.vertices)
    {
        EXPECT_FLOAT_EQ(v.normal[1], 1.0f);
        EXPECT_FLOAT_EQ(v.tangent[0], 1.0f);
        EXPECT_FLOAT_EQ(std::fabs(v.tangent[1]) + std::fabs(v.tangent[2]), 0.0f);
        // The binormal follows the file's v, which grows with z, although the stored v falls from
        // 1.0 at z = 0 to 0.9 at z = 10 because it is flipped.
        EXPECT_FLOAT_EQ(v.binormal[2], 1.0f);
        EXPECT_FLOAT_EQ(std::fabs(v.binormal[0]) + std::fabs(v.binormal[1]), 0.0f);
    }

    ModelImportResult unwelded;
    ASSERT_TRUE(ModelImporter::ImportMesh(Fixture("weld_strip.fbx"), unwelded, false, false).Succeeded());
    // One vertex per index, 40 times 6, and not the 160 corners of the quads: without welding, the
    // two triangles of a quad do not share their diagonal's corners either.
    EXPECT_EQ(unwelded.parts.at(0).vertices.size(), 240u);
}

TEST_F(ModelImporterTest, MaterialsSplitPartsAndNameTextures)
{
    ModelImportResult result;
    ASSERT_EQ(ModelImporter::ImportMesh(Fixture("materials.fbx"), result, false, true).status,
              ModelImportStatus::Success);
    // M_B is listed although no triangle uses it. Parts name their material by its index in this
    // list, so leaving out an unused one would shift those after it, and the 2 expected below
    // would point elsewhere.
    ASSERT_EQ(result.materials.size(), 3u);
    EXPECT_EQ(result.materials[0].name, "M_A");
    EXPECT_EQ(result.materials[1].name, "M_B");
    EXPECT_EQ(result.materials[2].name, "M_C");

    // The node uses materials 0 and 2; material 1 has no triangle and gives no part.
    ASSERT_EQ(result.parts.size(), 3u);
    EXPECT_EQ(result.parts[0].name, "Multi");
    EXPECT_EQ(result.parts[0].materialIndex, 0);
    EXPECT_EQ(result.parts[0].indices.size(), 6u);
    EXPECT_EQ(result.parts[1].materialIndex, 2);
    EXPECT_EQ(result.parts[1].indices.size(), 6u);
    EXPECT_EQ(result.parts[2].name, "Plain");
    EXPECT_EQ(result.parts[2].materialIndex, 0);

    // A texture name may still hold a folder: the path with backslashes ends up as the bare
    // oak.tga, while the normal map's name keeps its folder and forward slash. Code that looks
    // textures up by this name has to take both forms.
    const auto& a = result.materials[0].textures;
    EXPECT_EQ(a[ImportedMaterial::Diffuse].textureName, "oak.tga");
    EXPECT_EQ(a[ImportedMaterial::Diffuse].relativeFileName, "textures\\wood\\oak.tga");
    EXPECT_EQ(a[ImportedMaterial::Diffuse].fileName, "C:/art/textures/wood/oak.tga");
    EXPECT_EQ(a[ImportedMaterial::NormalMap].textureName, "textures/stone_n.tga");
    EXPECT_TRUE(a[ImportedMaterial::Specular].fileName.empty());
    EXPECT_EQ(result.materials[1].textures[ImportedMaterial::Diffuse].textureName, "b.tga");
    // A layered texture leaves its channel empty.
    const ImportedTextureRef& layered = result.materials[2].textures[ImportedMaterial::Specular];
    // All three strings are empty, and the status above is plain Success, so a channel dropped
    // this way raises no warning. An empty name is all a caller has to go by.
    EXPECT_TRUE(layered.fileName.empty() && layered.relativeFileName.empty() && layered.textureName.empty());
}

// Files as other modelling tools write them: a binary file with a byte array ('c'), models sharing a name
// (two nameless ones with one material, two "Twin"s with a material each) and materials sharing a name.
// Every triangle is read once, with its own model's material.
TEST_F(ModelImporterTest, FilesFromOtherTools)
{
    ModelImportResult pictured;
    ASSERT_EQ(ModelImporter::ImportMesh(Fixture("thumbnail_binary.fbx"), pictured, false, true).status,
              ModelImportStatus::Success)
        << ModelImporter::LastError();
    ASSERT_EQ(pictured.parts.size(), 1u);
    EXPECT_EQ(pictured.parts[0].name, "Pictured");
    EXPECT_EQ(pictured.indexCount, 3u);

    ModelImportResult shared;
    ASSERT_EQ(ModelImporter::ImportMesh(Fixture("same_names.fbx"), shared, false, false).status,
              ModelImportStatus::Success);
    // Each of the six models has one triangle of three corners. If a model were looked up by its
    // name, another of that name would be read twice or not at all, which this count and the
    // materials below bring out together.
    EXPECT_EQ(shared.indexCount, 18u) << "six triangles";
    ASSERT_EQ(shared.parts.size(), 6u);
    ASSERT_EQ(shared.materials.size(), 5u);
    // Parts name their material by index: the two materials called "M_Same" are 3 and 4.
    const std::pair<const char*, int> materials[] = {{"M_Shared", 0}, {"M_Shared", 0}, {"M_TwinA", 1},
                                                     {"M_TwinB", 2},  {"M_Same", 3},   {"M_Same", 4}};
    for (std::size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(shared.parts[i].indices.size(), 3u) << i;
        // The index is checked besides the name, since the name alone would also pass if both
        // "M_Same" parts pointed to material 3.
        EXPECT_EQ(shared.parts[i].materialIndex, materials[i].second) << i;
        EXPECT_EQ(shared.materials[static_cast<std::size_t>(shared.parts[i].materialIndex)].name,
                  materials[i].first)
            << i;
    }
}

TEST_F(ModelImporterTest, MeshWarnings)
{
    struct Case
    {
        const char* file;
        ImportWarning warning;
        std::int32_t count;
    };
    const Case cases[] = {
        {"no_uv.fbx", ImportWarning::UVSetCreated, 1},
        {"no_normals.fbx", ImportWarning::TangentsNotGenerated, 1},
        // Counted per stored vertex: the two triangles weld to four vertices.
        {"no_influences.fbx", ImportWarning::NoInfluences, 4},
    };
    for (const Case& c : cases)
    {
        ModelImportResult result;
        const ModelImportStatus status = ModelImporter::ImportMesh(Fixture(c.file), result, false, true);
        EXPECT_EQ(status.status, ModelImportStatus::SuccessWithWarnings) << c.file;
        // The list must hold one kind of warning, while WarningCount tells how often that kind
        // came up: no_influences.fbx has a single entry with a count of 4. A warning does not cost
        // the part, which is still imported.
        EXPECT_EQ(status.warnings.size(), 1u) << c.file;
        EXPECT_EQ(status.WarningCount(c.warning), c.count) << c.file;
        EXPECT_EQ(result.parts.size(), 1u) << c.file;
    }
}

TEST_F(ModelImporterTest, LodGroupsKeepTheirMeshesOutOfThePartList)
{
    ModelImportResult result;
    ASSERT_TRUE(ModelImporter::ImportMesh(Fixture("lod.fbx"), result, false, true).Succeeded());
    ASSERT_EQ(result.lodGroups.size(), 2u);
    // The first group has a node for each level with the mesh below it, so its levels carry the
    // meshes. These appear nowhere in the plain part list checked further down, so a user of the
    // result has to go through both lists to see all of the model.
    const ImportedLodGroup& hull = result.lodGroups[0];
    ASSERT_EQ(hull.levels.size(), 3u);
    const float thresholds[] = {0.0f, 500.0f, 1500.0f};
    for (int i = 0; i < 3; ++i)
    {
        const ImportedLodLevel& level = hull.levels[static_cast<std::size_t>(i)];
        EXPECT_EQ(level.levelIndex, i);
        EXPECT_EQ(level.threshold, thresholds[i]);
        ASSERT_EQ(level.parts.size(), 1u);
        EXPECT_EQ(level.parts[0].name, "Hull_" + std::to_string(i));
    }
    // Children that are meshes themselves give empty levels and stay plain parts.
    ASSERT_EQ(result.lodGroups[1].levels.size(), 2u);
    EXPECT_TRUE(result.lodGroups[1].levels[0].parts.empty());
    EXPECT_EQ(result.lodGroups[1].levels[1].threshold, 800.0f);

    ASSERT_EQ(result.parts.size(), 3u);
    EXPECT_EQ(result.parts[0].name, "Base");
    EXPECT_EQ(result.parts[1].name, "Direct_0");
    EXPECT_EQ(result.parts[2].name, "Direct_1");
    std::uint64_t vertices = 0;
    for (const ImportedMeshPart& part : result.parts)
    {
        vertices += part.vertices.size();
    }
    EXPECT_EQ(result.vertexCount, vertices);
    // Three plain parts of 36 indices each. Like the vertex count above, the total leaves out the
    // meshes held in LOD levels.
    EXPECT_EQ(result.indexCount, 3u * 36u);
    // The far LOD level still counts for the bounds.
    EXPECT_EQ(result.boundsCorners, (std::array<float, 6>{-5, 0, -5, 1010, 10, 10}));
}

TEST_F(ModelImporterTest, InfluencesAreCappedAtFour)
{
    ModelImportResult result;
    const ModelImportStatus status =
        ModelImporter::ImportMesh(Fixture("six_influences.fbx"), result, false, true);
    EXPECT_EQ(status.status, ModelImportStatus::SuccessWithWarnings);
    // The count is 1 because one vertex has more than four influences, not one for each influence
    // that is dropped.
    EXPECT_EQ(status.WarningCount(ImportWarning::TooManyInfluences), 1);
    EXPECT_EQ(status.warnings.size(), 1u);
    const int v = FindVertex(result.parts.at(0).vertices, 0, 0, 0);
    ASSERT_GE(v, 0);
    const ImportedVertex& vertex = result.parts[0].vertices[static_cast<std::size_t>(v)];
    // The four weights add up to 1, strongest first, so the vertex is still fully weighted after
    // the cap.
    const float weights[] = {0.525f, 0.225f, 0.125f, 0.125f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(vertex.boneWeights[i], weights[i], 1e-6f) << i;
    }
    EXPECT_EQ(vertex.boneIds[0], 0u);
    // The last two weights are equal, 0.125 each, so their order says nothing. The joints are
    // compared as a set, and either order passes.
    EXPECT_EQ(vertex.boneIds[1], 1u);
    EXPECT_EQ((std::set<std::uint32_t>{vertex.boneIds[2], vertex.boneIds[3]}),
              (std::set<std::uint32_t>{2, 3}));
}

TEST_F(ModelImporterTest, ClusterOfANodeOutsideTheSkeletonIsSkipped)
{
    ModelImportResult result;
    ASSERT_TRUE(ModelImporter::ImportMesh(Fixture("stray_cluster.fbx"), result, false, true).Succeeded());
    ASSERT_EQ(result.skeleton.joints.size(), 2u);
    // The root's bind matrix stays identity instead of taking the stray node's bind.
    EXPECT_EQ(result.skeleton.joints[0].matrix, CommonUtilities::Matrix4x4<float>());
    EXPECT_NEAR(result.skeleton.joints[1].matrix(1, 3), -50.0f, 1e-4f);
    EXPECT_FALSE(result.skeleton.jointIndexByName.contains("Prop"));
    const int v = FindVertex(result.parts.at(0).vertices, 0, 0, 0);
    ASSERT_GE(v, 0);
    const ImportedVertex& vertex = result.parts[0].vertices[static_cast<std::size_t>(v)];
    EXPECT_EQ(vertex.boneIds[0], 1u);
    // The share of the skipped cluster is not handed to the remaining joint: the vertex keeps 0.5
    // in total. The weights of an import therefore need not add up to 1.
    EXPECT_NEAR(vertex.boneWeights[0], 0.5f, 1e-6f);
    EXPECT_EQ(vertex.boneWeights[1], 0.0f);
}

TEST(ModelImporterHelpers, VertexHashIgnoresTheFourthComponentAndZeroSigns)
{
    ImportedVertex a;
    a.position[0] = 1.0f;
    a.uvs[1][0] = 0.5f;
    ImportedVertex b = a;
    // The two changes here must not alter the hash: the fourth position component does not count,
    // and -0.0 equals 0.0. Corners that are to be welded have to hash alike, and in weld_strip.fbx
    // shared corners differ in exactly such a sign.
    b.position[3] = 7.0f;
    b.normal[1] = -0.0f;
    EXPECT_EQ(ModelImporter::VertexHash(a), ModelImporter::VertexHash(b));
    // Each of the next three vertices changes one thing the hash must take in: the second UV set,
    // the last bone slot, and the order of the components, where x and y trade places but the set
    // of values stays the same.
    ImportedVertex c = a;
    c.uvs[1][0] = 0.25f;
    ImportedVertex d = a;
    d.boneIds[3] = 1;
    ImportedVertex e = a;
    std::swap(e.position[0], e.position[1]);
    for (const ImportedVertex* other : {&c, &d, &e})
    {
        EXPECT_NE(ModelImporter::VertexHash(a), ModelImporter::VertexHash(*other));
    }
}

TEST(ModelImporterHelpers, Bounds)
{
    // The braces give the half extents first and the centre second. So a spans -1 to 1 on x and b
    // spans 2 to 4; together they span -1 to 4, with centre 1.5 and half extent 2.5.
    const ImportedBounds a{{1, 1, 1}, {0, 0, 0}};
    const ImportedBounds b{{1, 1, 1}, {3, 0, 0}};
    const ImportedBounds merged = ModelImporter::MergeBounds(a, b);
    EXPECT_EQ(merged.centre[0], 1.5f);
    EXPECT_EQ(merged.centre[1], 0.0f);
    EXPECT_EQ(merged.halfExtents[0], 2.5f);
    EXPECT_EQ(merged.halfExtents[2], 1.0f);
    // MakeBounds takes the centre first, the other way round from the braces above, and returns
    // the three minima followed by the three maxima.
    EXPECT_EQ(ModelImporter::MakeBounds(b.centre, b.halfExtents), (std::array<float, 6>{2, -1, -1, 4, 1, 1}));
}

TEST(ModelImporterHelpers, MatricesKeepTheirRows)
{
    Kiv::Fbx::Matrix m;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            // Every element gets a value of its own that names its place, 13.5 for row 3, column
            // 1. Halves this small are exact in float, so the narrowing by ToMatrix still allows
            // comparison for equality.
            m.m[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = r * 4 + c + 0.5;
        }
    }
    const auto f = ModelImporter::ToMatrix(m);
    EXPECT_EQ(ModelImporter::MatrixElement(f, 13), 13.5f);  // row 3, column 1
    // With one index the elements are counted row by row from 0; with two, row and column are
    // counted from 1. So 13 and (4, 2) are the same element, and (1, 4) is the end of the first
    // row.
    EXPECT_EQ(ModelImporter::MatrixElement(f, 4, 2), 13.5f);
    EXPECT_EQ(ModelImporter::MatrixElement(f, 1, 4), 3.5f);
}

// A scene tree by hand: root > A(null) > [M1(mesh) > M2(mesh), L(lod) > M3(mesh)], J(skeleton) > M4 > K.
Kiv::Fbx::Scene MakeTree()
{
    using Kiv::Fbx::NodeType;
    Kiv::Fbx::Scene scene;
    const std::pair<const char*, NodeType> nodes[] = {
        {"root", NodeType::None},      {"A", NodeType::Null},     {"M1", NodeType::Mesh},
        {"M2", NodeType::Mesh},        {"L", NodeType::LodGroup}, {"M3", NodeType::Mesh},
        {"Rig:J", NodeType::Skeleton}, {"M4", NodeType::Mesh},    {"Rig:K", NodeType::Skeleton}};
    // The parent of each node by index, -1 for the root. A parent has to stand before its
    // children, because the loop adds a child to a parent already in the scene. K is node 8 and
    // its parent 7 is M4.
    const int parents[] = {-1, 0, 1, 2, 1, 4, 0, 6, 7};
    for (std::size_t i = 0; i < std::size(nodes); ++i)
    {
        Kiv::Fbx::Node node;
        node.name = nodes[i].first;
        node.type = nodes[i].second;
        node.parent = parents[i];
        scene.nodes.push_back(node);
        if (parents[i] >= 0)
        {
            scene.nodes[static_cast<std::size_t>(parents[i])].children.push_back(static_cast<int>(i));
        }
    }
    return scene;
}

TEST(ModelImporterHelpers, NodeCollectionOrder)
{
    const Kiv::Fbx::Scene scene = MakeTree();
    std::vector<int> meshes;
    ModelImporter::CollectMeshNodes(scene, 0, meshes);
    // Depth first, each node before its children: M1, M2, then M3 below the LOD group and M4 below
    // the skeleton node. Nodes of other types are walked through, and the LOD group does not hide
    // its mesh here.
    EXPECT_EQ(meshes, (std::vector<int>{2, 3, 5, 7}));
    std::vector<int> fromMesh;
    ModelImporter::CollectMeshNodes(scene, 2, fromMesh);  // the start node is not tested
    EXPECT_EQ(fromMesh, std::vector<int>{3});
    std::vector<int> lods;
    ModelImporter::CollectLodGroupNodes(scene, 0, lods);
    EXPECT_EQ(lods, std::vector<int>{4});
}

TEST(ModelImporterHelpers, WalkPassesParentsThroughOtherNodes)
{
    const Kiv::Fbx::Scene scene = MakeTree();
    ModelImportStatus status;
    ImportedSkeleton skeleton;
    std::vector<ImportedEvent> events;
    std::vector<ImportedSocket> sockets;
    // The walk starts at the root with -1, meaning no joint above it yet. J becomes joint 0 and,
    // through M4, is still the parent in force when K is reached.
    ASSERT_TRUE(ModelImporter::WalkNodes(scene, 0, status, skeleton, events, sockets, -1));
    ASSERT_EQ(skeleton.joints.size(), 2u);
    EXPECT_EQ(skeleton.joints[1].name, "Rig:K");
    EXPECT_EQ(skeleton.joints[1].parent, 0);  // through the mesh node between them
    // Parent and child links are positions in the joint list, so K is 1 here and not 8, its index
    // in the scene.
    EXPECT_EQ(skeleton.joints[0].children, std::vector<std::int32_t>{1});
    EXPECT_TRUE(status.warnings.empty());
}

TEST_F(ModelImporterTest, SampleModelsImport)
{
    // The sample assets themselves, not fixtures. The counts, names and frames expected below
    // describe these files and have to follow when a model is changed.
    const fs::path assets = KIV_ASSET_DIR;
    ModelImportResult player;
    ASSERT_EQ(ModelImporter::ImportMesh(assets / "Meshes/SK_Player.fbx", player, false, true).status,
              ModelImportStatus::Success);
    EXPECT_EQ(player.skeleton.name, "SK_Player");
    EXPECT_EQ(player.skeleton.joints.size(), 8u);
    EXPECT_EQ(player.skeleton.joints[0].name, "Root");
    const std::pair<const char*, const char*> sockets[] = {{"thruster_socket", "Spine"},
                                                           {"speedline_l_socket", "Arm_L"},
                                                           {"speedline_r_socket", "Arm_R"},
                                                           {"fireStarter_socket", "Head"}};
    for (const auto& [socket, joint] : sockets)
    {
        ASSERT_TRUE(player.skeleton.sockets.contains(socket)) << socket;
        EXPECT_EQ(player.skeleton.sockets.at(socket).parent, player.skeleton.jointIndexByName.at(joint))
            << socket;
    }
    for (const ImportedVertex& v : player.parts.at(0).vertices)
    {
        EXPECT_NEAR(v.boneWeights[0] + v.boneWeights[1] + v.boneWeights[2] + v.boneWeights[3], 1.0f, 1e-5f);
    }

    // File, number of frames, and the frames on which the footstep event must be active. The loop
    // collects the active frames in rising order, so the lists here have to be in that order too.
    const std::tuple<const char*, std::uint32_t, std::vector<std::size_t>> clips[] = {
        {"Animations/SK_Player_Idle.fbx", 31, {15}}, {"Animations/SK_Player_Run.fbx", 21, {5, 15}}};
    for (const auto& [file, frames, steps] : clips)
    {
        AnimationImportResult clip;
        ASSERT_EQ(ModelImporter::ImportAnimation(assets / file, clip).status, ModelImportStatus::Success)
            << file;
        EXPECT_EQ(clip.frameCount, frames) << file;
        EXPECT_EQ(clip.eventNames, std::vector<std::string>{"Footstep_evt"}) << file;
        EXPECT_EQ(clip.frames.at(0).jointLocalTransforms.size(), 8u) << file;
        std::vector<std::size_t> active;
        for (std::size_t f = 0; f < clip.frames.size(); ++f)
        {
            if (clip.frames[f].activeEvents.contains("Footstep_evt"))
            {
                active.push_back(f);
            }
        }
        EXPECT_EQ(active, steps) << file;
    }

    ModelImportResult crate;
    ASSERT_EQ(ModelImporter::ImportMesh(assets / "Meshes/SM_Crate.fbx", crate, false, true).status,
              ModelImportStatus::Success);
    // A box has 8 corners, but each belongs to three faces with different normals, so welding
    // leaves 4 vertices on each of 6 faces. The 36 indices are 12 triangles.
    EXPECT_EQ(crate.parts.at(0).vertices.size(), 24u);
    EXPECT_EQ(crate.indexCount, 36u);
    EXPECT_EQ(crate.materials.at(0).textures[ImportedMaterial::Diffuse].textureName, "T_Crate_C.dds");

    PositionsImportResult nav;
    ASSERT_EQ(ModelImporter::ImportPositions(assets / "Levels/lv02/lv02_NavMesh.fbx", nav, true).status,
              ModelImportStatus::Success);
    ASSERT_EQ(nav.parts.size(), 1u);
    // 589 quads of the grounds' shared 250 cm grid, two triangles each; corners the quads share are welded.
    EXPECT_EQ(nav.parts[0].polygons.size(), 2u * 589u);
    // The quads have 4 x 589 = 2,356 corners between them before welding. A rise in this number
    // means that neighbours have lost their common corners, and with them the edges a path
    // crosses.
    EXPECT_EQ(nav.parts[0].vertices.size(), 730u);
}

// The turn between two joint transforms, in degrees (their rotation parts, from the trace of R1 R0^T).
double TurnDegrees(const CommonUtilities::Matrix4x4<float>& a, const CommonUtilities::Matrix4x4<float>& b)
{
    double trace = 0.0;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
        {
            // Summing the products of matching elements gives the trace of a times b transposed
            // without multiplying the matrices. Only the upper 3 x 3 is used, and it must hold a
            // pure rotation, since any scale would enter the sum.
            trace += static_cast<double>(a(r, c)) * static_cast<double>(b(r, c));
        }
    }
    // The trace of a turn is 1 + 2 cos(angle): equal matrices give 3 and 0 degrees, a quarter turn
    // gives 1 and 90 degrees. Rounding can push the cosine slightly past 1, where acos would
    // return NaN, hence the clamp.
    return std::acos(std::clamp((trace - 1.0) / 2.0, -1.0, 1.0)) * 180.0 / std::numbers::pi;
}

// Every sample character: its skeleton and sockets, a skin of a few hundred triangles standing on the floor
// with every vertex fully weighted, and clips that cover the skeleton, move the limb each one is for and
// key their event nodes on the frames the clip sets name.
TEST_F(ModelImporterTest, SampleCharactersAndTheirClipsImport)
{
    const fs::path assets = KIV_ASSET_DIR;
    // The name serves twice: it is the end of the file name, after the mesh name and an
    // underscore, and the name the imported take must have.
    struct Clip
    {
        const char* name;
        std::uint32_t frames;
        const char* limb;  // a joint the clip turns at least this far from its first frame
        double degrees;
        std::vector<std::pair<std::string, std::vector<std::size_t>>> events;  // node, active frames
    };
    struct Character
    {
        const char* mesh;
        // Compared as a whole list, so the order counts too: it is the order in which the import
        // meets the joints, and the bone ids of the vertices are indices into it.
        std::vector<std::string> joints;
        std::vector<std::pair<std::string, std::string>> sockets;  // socket, joint
        std::size_t materials;
        float height;  // at least
        std::vector<Clip> clips;
    };
    const std::vector<std::string> humanoid = {"Root",  "Hips", "Leg_L", "Leg_R",
                                               "Spine", "Head", "Arm_L", "Arm_R"};
    const std::vector<Character> characters = {
        {"SK_Player",
         humanoid,
         {{"thruster_socket", "Spine"},
          {"speedline_l_socket", "Arm_L"},
          {"speedline_r_socket", "Arm_R"},
          {"fireStarter_socket", "Head"}},
         3,
         200.0f,
         {{"Idle", 31, "Arm_L", 2, {{"Footstep_evt", {15}}}},
          {"Run", 21, "Leg_L", 30, {{"Footstep_evt", {5, 15}}}},
          {"Jump", 15, "Leg_L", 40, {}},
          {"Fall", 21, "Arm_L", 8, {}},
          {"Glide", 21, "Arm_R", 5, {}},
          {"Attack", 11, "Arm_R", 8, {}},
          {"TakeDamage", 16, "Spine", 20, {}},
          {"ChargeWall", 24, "Spine", 20, {}},
          {"ChargeStart", 10, "Spine", 40, {}},
          {"Charge", 11, "Leg_L", 40, {}},
          {"ChargeFall", 11, "Leg_L", 4, {}},
          {"RunStop", 12, "Leg_L", 30, {}},
          {"Landing", 8, "Leg_L", 25, {}},
          {"Death", 30, "Hips", 70, {}}}},
        {"SK_CH_AttackingEnemy",
         {"Root", "Body", "Head", "Jaw_L", "Jaw_R", "Leg_FL", "Leg_FR", "Leg_BL", "Leg_BR"},
         {},
         3,
         70.0f,
         {{"Idle", 31, "Head", 3, {}},
          {"Walk", 21, "Leg_FL", 20, {{"Step_evt", {5, 15}}}},
          {"Surprise", 16, "Body", 25, {}},
          {"Attack", 18, "Jaw_L", 30, {}},
          {"Death", 30, "Body", 170, {}}}},
        {"SK_CH_StaticEnemy",
         {"Root", "Stem1", "Stem2", "Head", "Jaw", "Leaf_L", "Leaf_R"},
         {},
         3,
         140.0f,
         {{"Idle", 41, "Stem2", 5, {}},
          {"Walk", 21, "Stem2", 5, {}},
          {"Surprise", 16, "Jaw", 40, {}},
          {"Attack", 18, "Stem2", 30, {}},
          {"Death", 30, "Stem1", 50, {}}}},
        {"SK_CH_FleeingEnemy",
         {"Root", "Hips", "Leg_L", "Leg_R", "Body", "Head", "Ear_L", "Ear_R"},
         {},
         3,
         120.0f,
         {{"Idle", 31, "Head", 5, {}},
          {"Walk", 21, "Leg_L", 25, {{"Step_evt", {5, 15}}}},
          {"Surprise", 13, "Body", 20, {}},
          {"Attack", 15, "Body", 30, {}},
          {"Death", 21, "Hips", 80, {}}}},
        {"SK_CH_Crewmate",
         humanoid,
         {{"thruster_socket", "Spine"}},
         3,
         180.0f,
         {{"Floating", 41, "Spine", 3, {}},
          {"WakeUp", 36, "Leg_L", 70, {{"DialogueStart_evt", {30}}}},
          {"DialogueIdle", 31, "Arm_R", 12, {}},
          {"FlyAway", 30, "Arm_L", 120, {{"FlyAwayStart_evt", {18}}}},
          {"Flying", 21, "Arm_L", 5, {}},
          {"Wave", 31, "Arm_R", 15, {}}}},
    };
    for (const Character& character : characters)
    {
        SCOPED_TRACE(character.mesh);
        ModelImportResult model;
        ASSERT_EQ(ModelImporter::ImportMesh(assets / "Meshes" / (std::string(character.mesh) + ".fbx"), model,
                                            false, true)
                      .status,
                  ModelImportStatus::Success);
        std::vector<std::string> joints;
        for (const ImportedJoint& joint : model.skeleton.joints)
        {
            joints.push_back(joint.name);
        }
        EXPECT_EQ(joints, character.joints);
        EXPECT_EQ(model.skeleton.sockets.size(), character.sockets.size());
        for (const auto& [socket, joint] : character.sockets)
        {
            ASSERT_TRUE(model.skeleton.sockets.contains(socket)) << socket;
            EXPECT_EQ(model.skeleton.sockets.at(socket).parent, model.skeleton.jointIndexByName.at(joint))
                << socket;
        }
        EXPECT_EQ(model.materials.size(), character.materials);
        EXPECT_GE(model.indexCount / 3, 300u);
        EXPECT_LE(model.indexCount / 3, 2000u);
        // The corners are the minima of x, y and z followed by the maxima, so 1 is the lowest
        // height and 4 the highest.
        EXPECT_NEAR(model.boundsCorners[1], 0.0f, 2.0f);  // stands on the floor
        EXPECT_GE(model.boundsCorners[4], character.height);
        std::set<std::uint32_t> boundJoints;
        for (const ImportedMeshPart& part : model.parts)
        {
            for (const ImportedVertex& v : part.vertices)
            {
                EXPECT_NEAR(v.boneWeights[0] + v.boneWeights[1] + v.boneWeights[2] + v.boneWeights[3], 1.0f,
                            1e-5f);
                // Slot 0 holds the strongest influence, so a joint enters the set only if it leads
                // on some vertex. Being a minor influence everywhere is not enough for the check
                // that follows.
                boundJoints.insert(v.boneIds[0]);
            }
        }
        // Every joint below the root carries part of the body.
        for (std::uint32_t joint = 1; joint < character.joints.size(); ++joint)
        {
            EXPECT_TRUE(boundJoints.contains(joint)) << character.joints[joint];
        }

        for (const Clip& clip : character.clips)
        {
            SCOPED_TRACE(clip.name);
            const fs::path file =
                assets / "Animations" / (std::string(character.mesh) + "_" + clip.name + ".fbx");
            AnimationImportResult result;
            ASSERT_EQ(ModelImporter::ImportAnimation(file, result).status, ModelImportStatus::Success);
            EXPECT_EQ(result.name, clip.name);
            ASSERT_EQ(result.frameCount, clip.frames);
            double turn = 0.0;
            for (const AnimationImportFrame& frame : result.frames)
            {
                EXPECT_EQ(frame.jointLocalTransforms.size(), character.joints.size());
                // The largest turn over the whole clip is kept, measured from the first frame, and
                // not the turn at the end, because a clip that loops comes back to its first pose.
                // The measure has no direction and goes up to 180 degrees.
                turn = std::max(turn, TurnDegrees(frame.jointLocalTransforms.at(clip.limb),
                                                  result.frames.front().jointLocalTransforms.at(clip.limb)));
            }
            EXPECT_GE(turn, clip.degrees) << clip.limb;
            std::vector<std::string> names;
            for (const auto& [event, active] : clip.events)
            {
                names.push_back(event);
                std::vector<std::size_t> keyed;
                for (std::size_t f = 0; f < result.frames.size(); ++f)
                {
                    if (result.frames[f].activeEvents.contains(event))
                    {
                        keyed.push_back(f);
                    }
                }
                EXPECT_EQ(keyed, active) << event;
            }
            // Compares the full list in order, so an event node that the table does not name fails
            // here; a clip with an empty table entry must have none.
            EXPECT_EQ(result.eventNames, names);
        }
    }
}

// The static sample models: each a single named mesh with its material slots, at a size that reads as what it
// is. The pods stand on the floor at their origin. The three ship pieces share one frame, touch the hull and
// stand on the wings' landing legs, their feet the lowest point of the ship; they sit off their origin (the
// level places that where the game's turn for the launch takes them onto the pad), so their extent is read
// from their vertices (the import's bounds always hold the origin). The flame's cone opens forward from its
// apex and, placed 100 above the feet, stays clear of the floor, whichever way the player faces.
TEST_F(ModelImporterTest, SamplePropsImport)
{
    const fs::path assets = KIV_ASSET_DIR;
    struct Case
    {
        const char* file;
        // The name the parts must carry, which need not match the file's: SM_Pod_Broken.fbx holds
        // a mesh called CM_Pod_Broken.
        const char* mesh;
        std::size_t materials;
        float minHeight;  // of its top above its lowest point
        float maxHeight;
        bool onFloor;  // its lowest point at its origin's height
    };
    const Case cases[] = {
        {"Meshes/Gameplay/SM_Pod.fbx", "SM_Pod", 2, 180, 220, true},
        {"Meshes/Gameplay/SM_Pod_Broken.fbx", "CM_Pod_Broken", 2, 50, 100, true},
        {"Meshes/Gameplay/SM_Ship_Hull.fbx", "SM_Ship_Hull", 2, 200, 300, false},
        {"Meshes/Gameplay/SM_Ship_Wings.fbx", "SM_Ship_Wings", 2, 150, 250, false},
        {"Meshes/Gameplay/SM_Ship_Engine.fbx", "SM_Ship_Engine", 3, 150, 250, false},
    };
    // The boxes of the pieces that are not on the floor, by mesh name, kept until all are read
    // because the checks after the loop compare them with each other.
    std::map<std::string, std::array<float, 6>> ship;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        ModelImportResult model;
        ASSERT_EQ(ModelImporter::ImportMesh(assets / c.file, model, false, true).status,
                  ModelImportStatus::Success);
        std::set<std::string> names;
        // Starts inside out, with minima above and maxima below any coordinate expected here, so
        // the first vertex sets all six values. The layout is that of boundsCorners, but the
        // origin is not drawn in.
        std::array<float, 6> box = {1e9f, 1e9f, 1e9f, -1e9f, -1e9f, -1e9f};
        for (const ImportedMeshPart& part : model.parts)
        {
            names.insert(part.name);
            for (const ImportedVertex& vertex : part.vertices)
            {
                for (std::size_t axis = 0; axis < 3; ++axis)
                {
                    box[axis] = std::min(box[axis], vertex.position[axis]);
                    box[axis + 3] = std::max(box[axis + 3], vertex.position[axis]);
                }
            }
        }
        EXPECT_EQ(names, std::set<std::string>{c.mesh});
        EXPECT_EQ(model.parts.size(), c.materials);  // one part per material slot
        EXPECT_EQ(model.materials.size(), c.materials);
        EXPECT_TRUE(model.skeleton.joints.empty());
        EXPECT_GE(model.indexCount / 3, 50u);
        EXPECT_GT(box[4] - box[1], c.minHeight);
        EXPECT_LT(box[4] - box[1], c.maxHeight);
        if (c.onFloor)
        {
            EXPECT_NEAR(box[1], 0.0f, 1.0f);
        }
        else
        {
            ship[c.mesh] = box;
        }
    }
    // Has to stop the test before the lookups below: the map's index operator would add a box of
    // zeros for a missing name, and the comparisons would then run against that.
    ASSERT_EQ(ship.size(), 3u);
    const std::array<float, 6>& hull = ship["SM_Ship_Hull"];
    const float feet = ship["SM_Ship_Wings"][1];
    for (const auto& [name, box] : ship)
    {
        SCOPED_TRACE(name);
        for (int axis = 0; axis < 3; ++axis)
        {
            // Two boxes overlap when on every axis each begins before the other ends. The hull is
            // compared with itself as well, which passes since it has a size on each axis, so it
            // needs no exception.
            EXPECT_LT(box[axis], hull[axis + 3]) << axis;
            EXPECT_GT(box[axis + 3], hull[axis]) << axis;
        }
        if (name != "SM_Ship_Wings")
        {
            EXPECT_GT(box[1], feet + 50.0f) << "clear of the ground the legs stand on";
        }
    }

    ModelImportResult cone;
    ASSERT_EQ(
        ModelImporter::ImportMesh(assets / "Meshes/TestMeshes/VFX_Test_Cone2.fbx", cone, false, true).status,
        ModelImportStatus::Success);
    ASSERT_EQ(cone.parts.size(), 1u);
    // The farthest any vertex lies from the forward axis, sideways and in height. These are half
    // sizes: 92 sideways is an opening 184 across, and the height limit of three quarters of that
    // is 69.
    float across = 0.0f;
    float up = 0.0f;
    for (const ImportedVertex& v : cone.parts[0].vertices)
    {
        across = std::max(across, std::fabs(v.position[0]));
        up = std::max(up, std::fabs(v.position[1]));
    }
    EXPECT_NEAR(across, 92.0f, 3.0f);                 // its far end, 2 m ahead, almost 2 m across
    EXPECT_LT(up, across * 0.75f);                    // flatter than wide
    EXPECT_NEAR(cone.boundsCorners[2], 0.0f, 1e-3f);  // the narrow end at the origin
    EXPECT_GE(cone.boundsCorners[5], 190.0f);         // opening along the forward axis
    EXPECT_LE(cone.boundsCorners[5], 210.0f);
    // Turning about the vertical leaves heights alone: 100 up, no point reaches the floor.
    EXPECT_GT(100.0f + cone.boundsCorners[1], 25.0f);
}
}  // namespace
