/*
 * Exercises the physics layer from outside: scenes, materials, mesh cooking and caching, bodies,
 * the walking capsule, trigger events and repeatability. Cases built on PhysicsWorld begin with a
 * scene named "Test" already active, reach the interface through Physics() and advance it with
 * Step(). Trigger events collect in one log in order of delivery; Log() reads all of it and
 * Events() one actor's share, so counts expected late in a case include those of earlier steps.
 * Services live in a global registry, so a case that initializes an interface of its own clears
 * the registry first and, where materials matter, registers the material library before
 * Initialize.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>

#include <unistd.h>

#include <btBulletDynamicsCommon.h>

#include "PhysicsTestSupport.h"
#include "engine/assets/AssetRoots.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/world/Actor.h"
#include "engine/world/Component.h"
#include "engine/world/physics/CapsuleController.h"
#include "engine/world/physics/ConvexMesh.h"
#include "engine/world/physics/GeometryLibrary.h"
#include "engine/world/physics/PhysXMaterialLibrary.h"
#include "engine/world/physics/PhysicsMaterial.h"
#include "engine/world/physics/PhysicsScene.h"
#include "engine/world/physics/PositionWelder.h"
#include "engine/world/physics/RaycastQuery.h"
#include "engine/world/physics/RigidActor.h"
#include "engine/world/physics/TriangleMesh.h"
#include "tests/support/LogCapture.h"

using namespace PhysicsTest;

namespace
{
// The corner's index spells its signs in binary: bit 0 is x, bit 1 is y and bit 2 is z, with a set
// bit meaning +h. Index 5 (binary 101) is {h, -h, h}. Index lists elsewhere rely on this order:
// {0, 1, 2, 1, 3, 2} are the two triangles of the face at z = -h.
std::vector<Vec3> Cube(float h)
{
    return {{-h, -h, -h}, {h, -h, -h}, {-h, h, -h}, {h, h, -h},
            {-h, -h, h},  {h, -h, h},  {-h, h, h},  {h, h, h}};
}

// The same name gives the same path on each call, so a later call replaces the earlier text.
std::filesystem::path WriteTemp(const std::string& name, const std::string& text)
{
    const auto path = std::filesystem::temp_directory_path() / ("kiv_physics_" + name);
    // The stream is a temporary that dies at the end of this statement, so the text is flushed and
    // the file closed before the path is handed to a reader.
    std::ofstream(path) << text;
    return path;
}

TEST(PhysicsInterfaceLifecycle, BeforeInitializeEverythingAnswersNull)
{
    Kiv::PhysicsInterface physics(100.0f, 981.0f);
    EXPECT_EQ(physics.CreateScene("A"), nullptr);
    EXPECT_FALSE(physics.DestroyScene("A"));
    EXPECT_EQ(physics.GetDefaultMaterial(), nullptr);
    EXPECT_EQ(physics.GetMaterial("PM_Default"), nullptr);
    EXPECT_EQ(physics.CookConvexMesh(Cube(1.0f)), nullptr);
    Kiv::RigidActorDesc desc;
    EXPECT_EQ(physics.CreateRigidActor(desc), nullptr);
    // There is no result to check here: the step passes by returning normally although nothing has
    // been set up.
    physics.Step(1.0f / 60.0f);
}

// Adds nothing to the fixture; gtest takes the suite name from the class, so the subclass is what
// groups these tests under a name of their own.
class PhysicsScenes : public PhysicsWorld
{
};

TEST_F(PhysicsScenes, NamedScenesAreCreatedOnceActivatedAndDestroyed)
{
    Kiv::PhysicsScene* test = Physics().FindScene("Test");
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(Physics().CreateScene("Test"), test);
    EXPECT_EQ(Physics().GetActiveScene(), test);

    Kiv::PhysicsScene* other = Physics().CreateScene("Other");
    EXPECT_NE(other, test);
    EXPECT_EQ(Physics().GetActiveScene(), test) << "creating does not activate";
    // Activating a name that was never created must leave the current choice alone rather than
    // clear it.
    Physics().SetActiveScene("Missing");
    EXPECT_EQ(Physics().GetActiveScene(), test);

    EXPECT_FALSE(Physics().DestroyScene("Missing"));
    EXPECT_TRUE(Physics().DestroyScene("Test"));
    // Destroying the active scene leaves none active, even though "Other" still exists. Until
    // SetActiveScene is called again, body and capsule creation answer null and Step has nothing
    // to advance.
    EXPECT_EQ(Physics().GetActiveScene(), nullptr);
    EXPECT_EQ(AddBox(PhysXActorType::Dynamic, {0, 0, 0}, {1, 1, 1}), nullptr);
    EXPECT_EQ(AddCapsule({0, 0, 0}), nullptr);
    Step();
    EXPECT_EQ(Physics().FindScene("Test"), nullptr);
    EXPECT_EQ(Physics().FindScene("Other"), other);
}

TEST_F(PhysicsScenes, ActorTypeOutOfRangeAndEmptyGeometryCreateNoBody)
{
    Kiv::RigidActorDesc desc;
    // The box extents are valid here, so the refusal can only come from the actor type. The cases
    // after it reuse the same description and change a field or two at a time, which makes their
    // order matter.
    desc.actorType = PhysXActorType::Unknown;
    desc.geometryType = PhysXGeometryType::Box;
    desc.boxHalfExtents = {1, 1, 1};
    EXPECT_EQ(Physics().CreateRigidActor(desc), nullptr);
    desc.actorType = PhysXActorType::Static;
    // One zero extent is enough for a refusal, although the other two are positive.
    desc.boxHalfExtents = {0, 1, 1};
    EXPECT_EQ(Physics().CreateRigidActor(desc), nullptr);
    desc.geometryType = PhysXGeometryType::ConvexMesh;
    EXPECT_EQ(Physics().CreateRigidActor(desc), nullptr) << "no cooked hull";
    // The description still carries the zero x extent that was refused for a box above, yet a body
    // is made.
    desc.geometryType = PhysXGeometryType::Unknown;
    EXPECT_NE(Physics().CreateRigidActor(desc), nullptr) << "unknown geometry falls back to a small box";
}

TEST_F(PhysicsScenes, MaterialsFileRulesAndFallbacks)
{
    // Of the six entries three are stored. The one without a name and the one whose name is a
    // number are skipped, and the second "PM_Ice" loses to the first, so its 0.9 never shows.
    // "PM_Odd" stays although its friction is text: the bad value is replaced by the same default
    // a missing one gets.
    const auto path = WriteTemp("materials.json", R"({"Materials": [
        {"StaticFriction": 0.1},
        {"Name": 7},
        {"Name": "PM_Only"},
        {"Name": "PM_Ice", "StaticFriction": 0.05, "DynamicFriction": 0.02, "Restitution": 0.3},
        {"Name": "PM_Ice", "StaticFriction": 0.9},
        {"Name": "PM_Odd", "DynamicFriction": "high"}
    ]})");
    ASSERT_TRUE(Physics().LoadMaterials(path));
    auto* library = Kiv::ServiceRegistry::Get<Kiv::PhysXMaterialLibrary>();
    EXPECT_EQ(library->Size(), 3u);

    // The fields s, d and r are compared with static friction, dynamic friction and restitution in
    // that order. "PM_Only" gives no numbers at all, so its row shows what a named entry gets for
    // missing values: 0.5, 0.5 and 0.6.
    struct Case
    {
        const char* name;
        float s, d, r;
    } cases[] = {{"PM_Only", 0.5f, 0.5f, 0.6f}, {"PM_Ice", 0.05f, 0.02f, 0.3f}, {"PM_Odd", 0.5f, 0.5f, 0.6f}};
    for (const Case& c : cases)
    {
        const Kiv::PhysicsMaterial* m = Physics().GetMaterial(c.name);
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_FLOAT_EQ(m->staticFriction, c.s) << c.name;
        EXPECT_FLOAT_EQ(m->dynamicFriction, c.d) << c.name;
        EXPECT_FLOAT_EQ(m->restitution, c.r) << c.name;
    }
    // An unknown name gets the default material and is remembered.
    EXPECT_EQ(Physics().GetMaterial("PM_Unknown"), Physics().GetDefaultMaterial());
    EXPECT_TRUE(library->Contains("PM_Unknown"));
    // The default material has values of its own (0.8 and 0.1), distinct from the 0.5 and 0.6 that
    // fill the gaps in a named entry. Changing one set must not change the other.
    EXPECT_FLOAT_EQ(Physics().GetDefaultMaterial()->staticFriction, 0.8f);
    EXPECT_FLOAT_EQ(Physics().GetDefaultMaterial()->restitution, 0.1f);

    // The last: nesting deep enough to exhaust a recursive reader's stack.
    const std::string bad[] = {"{\"Materials\": 3}", "[1, 2]", "{\"Materials\": [ {\"Name\": ",
                               "{\"Materials\": " + std::string(100 * 1024, '[')};
    // The texts fail in different ways: "Materials" is not an array, the root is not an object,
    // the text breaks off, and the nesting is 100 * 1024 brackets deep. The message is cut to 40
    // characters so that the last one does not flood the output.
    for (const std::string& text : bad)
    {
        EXPECT_FALSE(Physics().LoadMaterials(WriteTemp("bad.json", text))) << text.substr(0, 40);
    }
    // Three entries from the good file plus "PM_Unknown", which the lookup above added, make four.
    EXPECT_EQ(library->Size(), 4u) << "refused files add nothing";
    // Capture starts right before the call because the whole of the captured text is compared: one
    // more line on stderr would fail the check.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Physics().LoadMaterials("/nonexistent/materials.json"));
    // With the system's words.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error opening file: " + std::string(std::strerror(ENOENT)) + "\n");

    // From here on the registry holds no material library, and the library pointer fetched above
    // must not be used again. The interface made next still has its default material, so a name
    // that was in the file resolves to that.
    Kiv::ServiceRegistry::Clear();
    Kiv::PhysicsInterface alone(100.0f, 981.0f);
    alone.Initialize();
    EXPECT_FALSE(alone.LoadMaterials(path)) << "no material library";
    EXPECT_EQ(alone.GetMaterial("PM_Ice"), alone.GetDefaultMaterial());
    // The Clear above dropped the services that the fixture had registered, so the inherited
    // pointer is emptied to keep later code from following it.
    physics = nullptr;
}

TEST(PhysicsInterfaceStartUp, InitializeReadsTheSampleMaterialsOnce)
{
    Kiv::ServiceRegistry::Clear();
    const std::filesystem::path previousRoot = EngineAssetRoot;
    // KIV_SOURCE_DIR has to be set in the environment, because getenv answers null otherwise and a
    // path cannot be built from a null pointer. The root is a global that later tests read too,
    // which is why the old value is kept and put back at the end.
    EngineAssetRoot = std::filesystem::path(std::getenv("KIV_SOURCE_DIR")) / "EngineAssets";
    // The library has to be registered before Initialize, which loads the materials file into it.
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::PhysXMaterialLibrary>());
    Kiv::PhysicsInterface physics(100.0f, 981.0f);
    physics.Initialize();
    auto* cache = Kiv::ServiceRegistry::Get<Kiv::GeometryLibrary>();
    // A second run that did its work again would register a new geometry cache and drop cooked
    // meshes; the unchanged pointer shows that it returns early.
    physics.Initialize();
    EXPECT_EQ(Kiv::ServiceRegistry::Get<Kiv::GeometryLibrary>(), cache) << "runs once";
    EXPECT_EQ(physics.GetMaterialsPath().filename(), "PhysicsMaterials.json");
    EXPECT_TRUE(physics.GetMaterialsPath().is_absolute());
    const Kiv::PhysicsMaterial* ice = physics.GetMaterial("PM_Ice");
    ASSERT_NE(ice, nullptr);
    // An unknown name would also give a non-null answer, the default material. Only the difference
    // between the two pointers shows that the file was found and read.
    EXPECT_NE(ice, physics.GetDefaultMaterial());
    EXPECT_FLOAT_EQ(ice->dynamicFriction, 0.02f);
    EngineAssetRoot = previousRoot;
    Kiv::ServiceRegistry::Clear();
}

// Run from inside its asset root (the working directory the root itself), the game resolves a materials file
// that cannot be reached from the root back to the same path, beside the working directory: a link loop
// there is a missing file too. Start-up goes on with the default material only, and the path is named once.
TEST(PhysicsInterfaceStartUp, AMaterialsPathThatRunsIntoALinkLoopIsAMissingFile)
{
    Kiv::ServiceRegistry::Clear();
    // The process id keeps two runs on the same machine from deleting each other's directory.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("kiv_physics_loop_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "Configuration");
    // A relative link target is resolved from the directory that holds the link, so this link
    // points at itself and following it never ends at a file.
    std::filesystem::create_symlink("PhysicsMaterials.json", root / "Configuration/PhysicsMaterials.json");
    // Puts the process-wide state back however the test ends, a thrown exception included. It is
    // filled before the root and the working directory are changed, since it has to hold the old
    // values. It is also declared before the log and the interface, so both of those are destroyed
    // first and the registry is cleared after them.
    struct Restore
    {
        std::filesystem::path root = EngineAssetRoot;
        std::filesystem::path workingDirectory = std::filesystem::current_path();
        std::filesystem::path scratch;
        ~Restore()
        {
            // The working directory goes back first because the process is standing inside the
            // scratch directory that is removed below.
            std::filesystem::current_path(workingDirectory);
            EngineAssetRoot = root;
            std::filesystem::remove_all(scratch);
            Kiv::ServiceRegistry::Clear();
        }
    } const restore{EngineAssetRoot, std::filesystem::current_path(), root};
    EngineAssetRoot = root;
    std::filesystem::current_path(root);
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::PhysXMaterialLibrary>());
    // The capture has to be in place before Initialize, which is where the refusal is logged.
    const KivTest::LogCapture log;
    Kiv::PhysicsInterface physics(100.0f, 981.0f);
    EXPECT_NO_THROW(physics.Initialize());
    EXPECT_NE(physics.GetDefaultMaterial(), nullptr);
    EXPECT_EQ(physics.GetMaterial("PM_Ice"), physics.GetDefaultMaterial());
    const std::string line =
        "Asset \"Configuration/PhysicsMaterials.json\" refused: its path runs into a loop of symbolic links "
        "(Too "
        "many levels of symbolic links); it is left out\n";
    const std::string text = log.Text();
    const std::size_t first = text.find(line);
    EXPECT_NE(first, std::string::npos) << text;
    // Searches again from one character past the first match, so a second copy of the line fails
    // the test. When there was no first match the expression yields npos, and then only the check
    // above reports a failure.
    EXPECT_EQ(first == std::string::npos ? first : text.find(line, first + 1), std::string::npos) << text;
}

TEST_F(PhysicsScenes, CookingRefusesDegenerateInput)
{
    EXPECT_NE(Physics().CookConvexMesh(Cube(10.0f)), nullptr);
    std::vector<Vec3> three = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // These points are spread over a curve in space, so neither flatness nor closeness is at issue
    // and the number alone decides: 256 are refused, and the same list cut to 255 cooks.
    std::vector<Vec3> many(256);
    for (std::size_t i = 0; i < many.size(); ++i)
    {
        const float a = static_cast<float>(i);
        many[i] = {std::cos(a) * 10.0f, std::sin(a * 0.7f) * 10.0f, std::sin(a) * 10.0f};
    }
    // Each axis is flattened in turn to the plane at 3, away from the origin, so a check that
    // looked for zero coordinates, or at one axis only, would let some of these through.
    for (int axis = 0; axis < 3; ++axis)
    {
        std::vector<Vec3> flat = Cube(10.0f);
        for (Vec3& p : flat)
        {
            (axis == 0 ? p.x : axis == 1 ? p.y : p.z) = 3.0f;
        }
        EXPECT_EQ(Physics().CookConvexMesh(flat), nullptr) << "flat along axis " << axis;
    }
    EXPECT_EQ(Physics().CookConvexMesh(three), nullptr);
    EXPECT_EQ(Physics().CookConvexMesh(many), nullptr);
    many.resize(255);
    EXPECT_NE(Physics().CookConvexMesh(many), nullptr);

    const std::vector<Vec3> tri = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    const std::vector<std::uint32_t> ok = {0, 1, 2};
    EXPECT_NE(Physics().CookTriangleMesh(tri, ok), nullptr);
    // The refused meshes each break a rule: too many vertices, ten indices that do not divide into
    // triangles, no indices, no positions, and an index of 3 where three vertices allow 0 to 2.
    // The last one matters most, since it would otherwise read past the end of the positions.
    const std::vector<Vec3> tooMany(8193, Vec3{1, 2, 3});
    const std::vector<std::uint32_t> ten(10, 0);
    const std::vector<std::uint32_t> outOfRange = {0, 1, 3};
    EXPECT_EQ(Physics().CookTriangleMesh(tooMany, ok), nullptr);
    EXPECT_EQ(Physics().CookTriangleMesh(tri, ten), nullptr);
    EXPECT_EQ(Physics().CookTriangleMesh(tri, {}), nullptr);
    EXPECT_EQ(Physics().CookTriangleMesh({}, ok), nullptr);
    EXPECT_EQ(Physics().CookTriangleMesh(tri, outOfRange), nullptr);
}

TEST_F(PhysicsScenes, CookingWeldsVerticesCloserThanOneCentimetre)
{
    // A square of two triangles whose seam vertices were exported twice, 0.4 apart, and a sliver whose
    // corners all lie within the tolerance.
    const std::vector<Vec3> square = {{0, 0, 0},         {100, 0, 0},    {0, 0, 100},
                                      {100.4f, 0, 0.3f}, {0.2f, 0, 100}, {100, 0, 100},
                                      {50, 0, 50},       {50.5f, 0, 50}, {50, 0, 50.6f}};
    // Vertex 3 lies 0.5 from vertex 1 and vertex 4 lies 0.2 from vertex 2, so the second triangle
    // {3, 4, 5} becomes {1, 2, 5} and shares its seam with the first. Vertices 6, 7 and 8 are at
    // most about 0.78 apart and fall into one point, which leaves their triangle without area.
    const std::vector<std::uint32_t> indices = {0, 2, 1, 3, 4, 5, 6, 7, 8};
    const auto mesh = Physics().CookTriangleMesh(square, indices);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetTriangleCount(), 2u) << "the sliver lost its edges";
    // Nothing but slivers: nothing to cook.
    EXPECT_EQ(Physics().CookTriangleMesh(square, std::vector<std::uint32_t>{6, 7, 8}), nullptr);

    // A box with every corner doubled 0.7 away (along the diagonal) cooks the hull of the box alone.
    std::vector<Vec3> doubled = Cube(50.0f);
    // Iterates over a fresh cube and not over the list being filled, because push_back may move
    // the elements and leave the loop with dead iterators. The sixteen points weld in pairs back
    // to eight.
    for (const Vec3& p : Cube(50.0f))
    {
        doubled.push_back(p + Vec3{0.4f, 0.4f, 0.4f});
    }
    const auto hull = Physics().CookConvexMesh(doubled);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->GetPoints().size(), 8u);
    // Points that fall together are too few for a hull.
    EXPECT_EQ(
        Physics().CookConvexMesh(std::vector<Vec3>{{0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}}),
        nullptr);
}

// A position that is not a finite number makes neither a hull nor a triangle mesh, wherever it stands.
TEST_F(PhysicsScenes, CookingRefusesPositionsThatAreNotFinite)
{
    const float bad[] = {std::nanf(""), INFINITY, -INFINITY};
    // The two triangles use all four vertices, so a bad value is always in a corner that some
    // triangle refers to. A vertex that no index names would not test the same thing.
    const std::vector<std::uint32_t> square = {0, 1, 2, 2, 1, 3};
    for (const float value : bad)
    {
        for (std::size_t vertex = 0; vertex < 4; ++vertex)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                // There are 3 * 4 * 3 = 36 combinations through the same two checks, so the trace
                // is needed to tell which one failed.
                SCOPED_TRACE(testing::Message() << value << " at vertex " << vertex << ", axis " << axis);
                std::vector<Vec3> quad = {{0, 0, 0}, {100, 0, 0}, {0, 0, 100}, {100, 0, 100}};
                (axis == 0 ? quad[vertex].x : axis == 1 ? quad[vertex].y : quad[vertex].z) = value;
                EXPECT_EQ(Physics().CookTriangleMesh(quad, square), nullptr);
                std::vector<Vec3> cube = Cube(50.0f);
                (axis == 0 ? cube[vertex].x : axis == 1 ? cube[vertex].y : cube[vertex].z) = value;
                EXPECT_EQ(Physics().CookConvexMesh(cube), nullptr);
            }
        }
    }
}

// Welding files positions by cells of the tolerance's size; coordinates far beyond the cells' range share the
// outermost cell, where the distance alone decides.
TEST_F(PhysicsScenes, WeldingFarCoordinatesDecidesByDistanceAlone)
{
    // Close to the largest float (about 3.4e38). The difference between far and -far overflows to
    // infinity, and so does the square of either one, so a distance worked out in float has to
    // count infinity as "not close" and must not end up as something that is not a number.
    const float far = 3.0e38f;
    const std::vector<Vec3> positions = {{far, 0, 0},     {far, 0, 0},        {-far, 0, 0}, {0, -far, far},
                                         {0, -far, far},  {1.0e30f, 0, 0},    {0, 0, 0},    {0.5f, 0, 0},
                                         {far, far, far}, {far, far, 1.0e38f}};
    const Kiv::WeldedPositions welded = Kiv::WeldPositions(positions, 1.0f);
    // Kept positions are numbered in order of first appearance, and a duplicate takes the number
    // of the one it joins. Entries 0 and 1 are equal and share 0, -far becomes 1, the equal pair
    // after it shares 2, and 1.0e30 becomes 3. The origin and the point 0.5 away share 4 under the
    // tolerance of 1, and the last two differ in z only and get 5 and 6.
    const std::vector<std::uint32_t> remap = {0, 0, 1, 2, 2, 3, 4, 4, 5, 6};
    EXPECT_EQ(welded.remap, remap);
    ASSERT_EQ(welded.positions.size(), 7u);
    // A tolerance so small that ordinary coordinates already leave the range.
    const Kiv::WeldedPositions fine = Kiv::WeldPositions(positions, 1.0e-15f);
    // Equal positions still join at a distance of zero, but the point 0.5 from the origin now
    // stands alone as 5, which moves the last two up to 6 and 7.
    EXPECT_EQ(fine.remap, (std::vector<std::uint32_t>{0, 0, 1, 2, 2, 3, 4, 5, 6, 7}));
    // Cooking keeps far but finite positions.
    const std::vector<Vec3> triangle = {{0, 0, 0}, {1.0e30f, 0, 0}, {0, 0, 1.0e30f}};
    EXPECT_NE(Physics().CookTriangleMesh(triangle, std::vector<std::uint32_t>{0, 1, 2}), nullptr);
}

TEST_F(PhysicsScenes, GeometryCacheKeepsKindsApartAndClearingKeepsMeshesInUse)
{
    auto* cache = Kiv::ServiceRegistry::Get<Kiv::GeometryLibrary>();
    ASSERT_NE(cache, nullptr) << "registered by Initialize";
    const std::vector<Vec3> cube = Cube(50.0f);
    const std::vector<std::uint32_t> indices = {0, 1, 2, 1, 3, 2};

    auto hull = cache->GetConvexMesh("Rock", cube);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(cache->GetConvexMesh("Rock", cube), hull) << "cooked once";
    // Both kinds share one set of names, so a name already taken by the other kind answers null
    // instead of cooking a second mesh under it. The next check but one shows the same rule the
    // other way round.
    EXPECT_EQ(cache->GetTriangleMesh("Rock", cube, indices), nullptr) << "cached as convex";
    auto mesh = cache->GetTriangleMesh("Floor", cube, indices);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(cache->GetConvexMesh("Floor", cube), nullptr) << "cached as a triangle mesh";
    EXPECT_EQ(cache->GetConvexMesh("Flat", std::vector<Vec3>(3)), nullptr);
    EXPECT_EQ(cache->Size(), 2u) << "a failed cook is not cached";

    Kiv::RigidActorDesc desc;
    desc.geometryType = PhysXGeometryType::ConvexMesh;
    desc.convexMesh = hull;
    // The scale is carried by the pose: with x doubled, a hull that ends at 50 ends at 100, and
    // this is the figure the ray checks at the end.
    desc.pose = Mat::CreateScale({2.0f, 1.0f, 1.0f});
    Actor* rock = MakeActor();
    desc.owner = rock;
    ASSERT_NE(Physics().CreateRigidActor(desc), nullptr);
    // A weak pointer watches the hull without keeping it alive, so once the local reference and
    // the cache entry are gone it tells whether some other owner remains.
    std::weak_ptr<const Kiv::ConvexMesh> watch = hull;
    hull.reset();
    cache->Clear();
    EXPECT_EQ(cache->Size(), 0u);
    EXPECT_FALSE(watch.expired()) << "the body still holds the hull";
    // Comparing addresses proves a new cook only because the old hull is still alive. Had it been
    // freed, the new one could have been given the same address.
    EXPECT_NE(cache->GetConvexMesh("Rock", cube), watch.lock()) << "cooked again after Clear";

    // The scaled hull still answers queries: it reaches 100 along x.
    RaycastQuery ray{{300, 0, 0}, {-1, 0, 0}, 500.0f, nullptr, 0};
    QueryHit hit;
    // The ray starts at x = 300 and runs 500 towards -x, so it crosses the whole hull and must
    // stop at the near face, after 200.
    ASSERT_TRUE(ray.Raycast(hit, 3));
    EXPECT_EQ(hit.actor, rock);
    EXPECT_NEAR(hit.position.x, 100.0f, 1.0f);
}

TEST_F(PhysicsScenes, CapsuleBodyStandsAlongY)
{
    Kiv::RigidActorDesc desc;
    desc.geometryType = PhysXGeometryType::Capsule;
    desc.radius = 10.0f;
    desc.halfHeight = 50.0f;
    ASSERT_NE(Physics().CreateRigidActor(desc), nullptr);
    QueryHit hit;
    // At a height of 45 the side is still the full 10 from the axis, so halfHeight covers the
    // straight part alone and the round caps come on top of it. Were the caps counted within the
    // 50, the surface here would be at about 8.7.
    RaycastQuery high{{100, 45, 0}, {-1, 0, 0}, 200.0f, nullptr, 0};
    ASSERT_TRUE(high.Raycast(hit, 3));
    EXPECT_NEAR(hit.position.x, 10.0f, 0.1f);
    // A capsule lying along x would reach 60 and be hit by this downward ray at x = 55; a standing
    // one reaches only 10.
    RaycastQuery wide{{55, 100, 0}, {0, -1, 0}, 200.0f, nullptr, 0};
    EXPECT_FALSE(wide.Raycast(hit, 3)) << "nothing lies along x";
}

TEST_F(PhysicsScenes, DynamicBoxFallsAndRestsOnTriangleMeshFloor)
{
    ASSERT_NE(AddMeshFloor(0.0f, 500.0f), nullptr);
    Actor* crate = MakeActor();
    Kiv::RigidActor* box = AddBox(PhysXActorType::Dynamic, {10, 200, -20}, {25, 25, 25}, crate);
    ASSERT_NE(box, nullptr);
    Step(240);
    const Vec3 p = box->GetGlobalPose().position;
    // The floor is at height 0, so a box with a half extent of 25 comes to rest with its centre at
    // 25. The tolerance leaves room for the small gap or overlap a solver keeps at a contact.
    EXPECT_NEAR(p.y, 25.0f, 1.5f);
    EXPECT_NEAR(p.x, 10.0f, 5.0f);
    EXPECT_NEAR(p.z, -20.0f, 5.0f);
    EXPECT_LT(std::sqrt(box->GetLinearVelocity().LengthSqr()), 2.0f);
    // Row 3 of a transform holds the translation, and column 1 is y.
    EXPECT_NEAR(Transform(crate)(3, 1), p.y, 1e-3f) << "the actor follows the body";
}

TEST_F(PhysicsScenes, GravityOffKeepsBodyInPlaceAndKinematicStays)
{
    Kiv::RigidActorDesc desc;
    desc.actorType = PhysXActorType::Dynamic;
    desc.geometryType = PhysXGeometryType::Sphere;
    desc.radius = 5.0f;
    desc.useGravity = false;
    desc.pose = Mat::CreateTranslation({0, 100, 0});
    Kiv::RigidActor* floating = Physics().CreateRigidActor(desc);
    Kiv::RigidActor* kinematic = AddBox(PhysXActorType::Kinematic, {50, 100, 0}, {5, 5, 5});
    // The ordinary falling sphere is the control: without it, a world that never advanced would
    // satisfy both checks for the bodies that stay. The three are 50 apart and so never touch.
    Kiv::RigidActor* falling = AddSphere(PhysXActorType::Dynamic, {-50, 100, 0}, 5.0f);
    Step(30);
    EXPECT_FLOAT_EQ(floating->GetGlobalPose().position.y, 100.0f);
    EXPECT_FLOAT_EQ(kinematic->GetGlobalPose().position.y, 100.0f);
    EXPECT_LT(falling->GetGlobalPose().position.y, 80.0f);
}

TEST_F(PhysicsScenes, RotatingBodyWritesItsPoseWithTheRightRotationSense)
{
    Actor* wheel = MakeActor();
    // The body knows nothing of this scale. Writing the pose back to the actor has to keep it, so
    // each rotation row is expected to be multiplied by that row's own factor.
    SetScale(wheel, {2.0f, 1.0f, 3.0f});
    Kiv::RigidActorDesc desc;
    desc.actorType = PhysXActorType::Dynamic;
    desc.geometryType = PhysXGeometryType::Box;
    desc.boxHalfExtents = {10, 10, 10};
    desc.useGravity = false;
    desc.owner = wheel;
    desc.pose = Mat::CreateTranslation({0, 50, 0});
    Kiv::RigidActor* body = Physics().CreateRigidActor(desc);
    body->SetAngularVelocity({0.0f, 0.0f, 3.0f});
    Step(10);
    const Kiv::PhysicsPose pose = body->GetGlobalPose();
    const Mat expected = Kiv::PoseToMatrix(pose);
    const Mat& actual = Transform(wheel);
    const float scale[3] = {2.0f, 1.0f, 3.0f};
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(actual(r, c), expected(r, c) * scale[r], 1e-5f) << r << "," << c;
        }
    }
    EXPECT_FLOAT_EQ(actual(3, 1), pose.position.y);
    // A positive turn about z carries the right axis towards +y, as a rotation matrix built for the same
    // angle does.
    const float angle = 2.0f * std::atan2(pose.rotation.z, pose.rotation.w);
    EXPECT_GT(angle, 0.1f);
    const Mat reference = Mat::CreateRotationAroundZ(angle);
    // Dividing by 2 removes the actor's x scale. Element (0, 1) holds the sine, which changes sign
    // when the matrix is transposed, so it catches a rotation written in the wrong sense where the
    // diagonal would not.
    EXPECT_NEAR(actual(0, 1) / 2.0f, reference(0, 1), 1e-4f);
    EXPECT_GT(actual(0, 1), 0.0f);
}

TEST(PhysicsPose, MatrixAndPoseRoundTripDropsScale)
{
    const Mat rotation = Mat::CreateRotationAroundY(0.7f) * Mat::CreateRotationAroundX(-0.3f);
    // Scaling before rotating stretches the rows of the rotation to lengths 3, 0.5 and 2. The
    // conversion has to bring them back to unit length before it reads a rotation, or the result
    // would not match the plain rotation below.
    Mat m = Mat::CreateScale({3.0f, 0.5f, 2.0f}) * rotation;
    m.SetPosition({1, 2, 3});
    const Kiv::PhysicsPose pose = Kiv::MatrixToPose(m);
    const Mat back = Kiv::PoseToMatrix(pose);
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(back(r, c), rotation(r, c), 1e-5f);
        }
    }
    EXPECT_EQ(back.GetPosition().z, 3.0f);
    // A matrix of zeros has rows of no length, so dividing by the length would give values that
    // are not numbers. The conversion has to answer with a finite rotation even then.
    const Kiv::PhysicsPose zero = Kiv::MatrixToPose(Mat(std::array<float, 16>{}));
    EXPECT_TRUE(std::isfinite(zero.rotation.w));
}

class PhysicsTriggers : public PhysicsWorld
{
};

TEST_F(PhysicsTriggers, CapsuleCrossingTriggerGetsOneEnterAndOneExit)
{
    AddMeshFloor(0.0f, 1000.0f);
    Actor* pickup = MakeActor();
    Actor* walker = MakeActor();
    ASSERT_NE(AddSphere(PhysXActorType::Trigger, {0, 60, 0}, 30.0f, pickup), nullptr);
    Kiv::CapsuleController* capsule = AddCapsule({-200, 0, 0}, walker);
    ASSERT_NE(capsule, nullptr);
    for (int i = 0; i < 120; ++i)
    {
        // Each move is about 6.7 along x, so 120 of them would carry the capsule from -200 to 600,
        // right through the sphere at the origin. After the 31 moves made by i == 30 it stands
        // near x = 7, inside the trigger. The small downward part presses it to the floor.
        capsule->Move({400.0f / 60.0f, -1.0f, 0.0f}, 0.001f, 1.0f / 60.0f, 7, nullptr);
        Step();
        if (i == 30)
        {
            ASSERT_EQ(Events(pickup).size(), 1u) << "entered, not yet left";
        }
    }
    ASSERT_GT(capsule->GetPosition().x, 150.0);
    // One enter and one exit, each told to both sides, make four. The many steps spent inside the
    // sphere add nothing.
    ASSERT_EQ(Log().size(), 4u);
    EXPECT_EQ(Log()[0].first, pickup) << "trigger side first";
    EXPECT_EQ(Log()[0].second.kind, Received::Enter);
    EXPECT_EQ(Log()[0].second.other, walker);
    EXPECT_TRUE(Log()[0].second.trigger);
    EXPECT_EQ(Log()[1].first, walker);
    EXPECT_EQ(Log()[1].second.other, pickup);
    EXPECT_EQ(Log()[2].first, pickup);
    EXPECT_EQ(Log()[2].second.kind, Received::Exit);
    EXPECT_EQ(Log()[3].first, walker);
    EXPECT_EQ(Log()[3].second.kind, Received::Exit);
}

TEST_F(PhysicsTriggers, BodiesAndTriggersThatReportAndThoseThatDoNot)
{
    Actor* zone = MakeActor();
    Actor* other = MakeActor();
    Actor* wall = MakeActor();
    Actor* crate = MakeActor();
    Actor* mover = MakeActor();
    Kiv::RigidActor* trigger = AddBox(PhysXActorType::Trigger, {0, 0, 0}, {100, 100, 100}, zone);
    AddBox(PhysXActorType::Trigger, {50, 0, 0}, {100, 100, 100}, other);
    AddBox(PhysXActorType::Static, {0, 0, 0}, {10, 10, 10}, wall);
    Kiv::RigidActor* kinematic = AddBox(PhysXActorType::Kinematic, {500, 0, 0}, {10, 10, 10}, mover);
    Kiv::RigidActor* box = AddBox(PhysXActorType::Dynamic, {0, 0, -50}, {10, 10, 10}, crate);
    ASSERT_NE(box, nullptr);
    Step();
    EXPECT_TRUE(Events(wall).empty()) << "static bodies do not report";
    ASSERT_EQ(Events(crate).size(), 2u) << "the falling box is inside both triggers";
    // The zone overlaps the wall, the other trigger and the crate, and hears of the crate alone.
    EXPECT_EQ(Events(zone).size(), 1u) << "no trigger against trigger";

    kinematic->SetGlobalPose({{}, {0, 0, 0}});
    Step();
    ASSERT_EQ(Events(mover).size(), 2u) << "a teleported kinematic body enters both";

    trigger->SetCollisionEnabled(false);
    Step();
    // One enter from the crate, one from the teleported body, and an exit for each of them.
    // Turning collision off has to end the pairs still open, or the actors would go on believing
    // they are inside.
    ASSERT_EQ(Events(zone).size(), 4u);
    EXPECT_EQ(Events(zone)[2].kind, Received::Exit);
    EXPECT_EQ(Events(zone)[3].kind, Received::Exit);
    Step(2);
    EXPECT_EQ(Events(zone).size(), 4u) << "nothing more while disabled";
}

// A trigger that asks for it also meets the triggers it overlaps (a collectible falling into a kill
// volume); triggers that do not ask still never pair, and two that ask do not pair with each other.
TEST_F(PhysicsTriggers, ATriggerThatReportsTriggersMeetsOnlyThoseThatDoNot)
{
    Actor* volume = MakeActor();
    Actor* pickup = MakeActor();
    Actor* otherPickup = MakeActor();
    Actor* plain = MakeActor();
    AddBox(PhysXActorType::Trigger, {0, 0, 0}, {200, 200, 200}, volume);
    Kiv::RigidActor* sphere = AddSphere(PhysXActorType::Trigger, {0, 0, 0}, 30.0f, pickup);
    Kiv::RigidActor* otherSphere = AddSphere(PhysXActorType::Trigger, {10, 0, 0}, 30.0f, otherPickup);
    AddSphere(PhysXActorType::Trigger, {0, 10, 0}, 30.0f, plain);
    ASSERT_NE(sphere, nullptr);
    ASSERT_NE(otherSphere, nullptr);
    sphere->SetReportsTriggers(true);
    otherSphere->SetReportsTriggers(true);
    Step();
    // Each asking sphere meets the volume and the plain sphere, once, its own side first.
    for (Actor* asking : {pickup, otherPickup})
    {
        ASSERT_EQ(Events(asking).size(), 2u);
        for (const Received& event : Events(asking))
        {
            EXPECT_EQ(event.kind, Received::Enter);
            EXPECT_TRUE(event.other == volume || event.other == plain);
            EXPECT_TRUE(event.trigger);
        }
    }
    ASSERT_EQ(Events(volume).size(), 2u) << "told of both asking spheres, and of nothing else";
    EXPECT_EQ(Events(plain).size(), 2u);
    // Four pairs are told to two sides each: pickup and otherPickup, each with the volume and with
    // the plain sphere. The two asking spheres overlap each other, and so do the volume and the
    // plain sphere, but neither of those pairs is reported.
    ASSERT_EQ(Log().size(), 8u);
    EXPECT_TRUE(Log()[0].first == pickup || Log()[0].first == otherPickup) << "the asking side first";

    Step(3);
    EXPECT_EQ(Log().size(), 8u) << "a pair that lasts is reported once";
    sphere->SetGlobalPose({{}, {1000, 0, 0}});
    Step();
    ASSERT_EQ(Events(pickup).size(), 4u);
    EXPECT_EQ(Events(pickup)[2].kind, Received::Exit);
    EXPECT_EQ(Events(pickup)[3].kind, Received::Exit);
    EXPECT_EQ(Events(volume).back().kind, Received::Exit);
    EXPECT_EQ(Events(volume).back().other, pickup);
}

// The pairs a step reports are what Bullet's own query of the whole world finds for each trigger (every
// object whose broadphase volume meets the trigger's bounds and whose shape overlaps it), in a crowded level:
// static pieces under a kill volume that covers them all, pickups among them, one pickup that reports
// triggers, kinematic bodies teleported about, falling boxes and a walking capsule.
TEST_F(PhysicsTriggers, EachStepReportsWhatAQueryOfTheWholeWorldFinds)
{
    // Collects the owners of what one trigger overlaps, asking Bullet directly so that the answer
    // does not depend on how the scene tracks its pairs. A set is used because one overlap can
    // yield several contact points. If the rules for who meets whom change, needsCollision has to
    // change with them.
    class WholeWorldQuery final : public btCollisionWorld::ContactResultCallback
    {
    public:
        WholeWorldQuery(const Kiv::PhysicsObject& trigger, std::set<Actor*>& found)
            : trigger(trigger), found(found)
        {
        }
        bool needsCollision(btBroadphaseProxy* proxy) const override
        {
            const auto* other = Kiv::PhysicsObject::FromCollisionObject(
                static_cast<btCollisionObject*>(proxy->m_clientObject));
            if (other == nullptr || other == &trigger || !other->IsCollisionEnabled())
            {
                return false;
            }
            // Only the asking trigger finds a pair of triggers; the plain one's query turns the
            // asking one down. The loop below writes each find for both sides, so the pair is
            // still expected on both.
            if (other->IsTrigger())
            {
                return trigger.ReportsTriggers() && !other->ReportsTriggers();
            }
            return !other->IsStaticKind();
        }
        btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                                 const btCollisionObjectWrapper* b, int, int) override
        {
            // Bullet may hand over the two objects in either order, so the one that is not this
            // trigger is picked out by comparison.
            const btCollisionObject* object = a->getCollisionObject() == trigger.GetCollisionObject()
                                                  ? b->getCollisionObject()
                                                  : a->getCollisionObject();
            // Contact points are also made for shapes that are near but not yet touching. A
            // negative distance means that they really overlap.
            if (point.getDistance() < 0.0f)
            {
                found.insert(Kiv::PhysicsObject::FromCollisionObject(object)->GetOwner());
            }
            return 0.0f;
        }

    private:
        const Kiv::PhysicsObject& trigger;
        std::set<Actor*>& found;
    };

    // The fixed seed gives the same level on each run, so a failure at some step can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(-800.0f, 800.0f);
    // A hundred pieces, 160 apart and 140 wide, with their tops at -10. The kill volume spans -900
    // to 900 across and -220 to 20 in height, so it holds them all, and none of them may turn up
    // in a report.
    for (int x = -5; x < 5; ++x)
    {
        for (int z = -5; z < 5; ++z)
        {
            AddBox(PhysXActorType::Static, {x * 160.0f, -60.0f, z * 160.0f}, {70.0f, 50.0f, 70.0f},
                   MakeActor());
        }
    }
    std::vector<std::pair<Kiv::RigidActor*, Actor*>> triggers;
    const auto addTrigger = [&](Kiv::RigidActor* trigger, Actor* owner)
    { triggers.emplace_back(trigger, owner); };
    Actor* killVolume = MakeActor();
    addTrigger(AddBox(PhysXActorType::Trigger, {0, -100, 0}, {900, 120, 900}, killVolume), killVolume);
    for (int i = 0; i < 30; ++i)
    {
        Actor* pickup = MakeActor();
        addTrigger(AddSphere(PhysXActorType::Trigger, {across(random), 10.0f, across(random)}, 40.0f, pickup),
                   pickup);
    }
    // This has to come while the newest entry is still a pickup. That one now meets the kill
    // volume and the pickups that it overlaps.
    triggers.back().first->SetReportsTriggers(true);
    std::vector<Kiv::RigidActor*> kinematic;
    for (int i = 0; i < 6; ++i)
    {
        kinematic.push_back(AddBox(PhysXActorType::Kinematic, {across(random), 0, across(random)},
                                   {30, 30, 30}, MakeActor()));
    }
    for (int i = 0; i < 6; ++i)
    {
        AddBox(PhysXActorType::Dynamic, {across(random), 150.0f + 30.0f * i, across(random)}, {15, 15, 15},
               MakeActor());
    }
    Kiv::CapsuleController* capsule = AddCapsule({-700, 0, -700}, MakeActor());
    ASSERT_NE(capsule, nullptr);

    // The partners each actor currently has, rebuilt from the log alone: an enter adds one and an
    // exit removes it. Both this map and the read position live outside the step loop, since the
    // log keeps growing and each entry must be applied once.
    std::map<Actor*, std::set<Actor*>> reported;
    std::size_t logged = 0;
    int pairsSeen = 0;
    for (int step = 0; step < 90; ++step)
    {
        if (step % 3 == 0)
        {
            for (Kiv::RigidActor* body : kinematic)
            {
                body->SetGlobalPose({{}, {across(random), 0.0f, across(random)}});
            }
        }
        capsule->Move({1200.0f / 60.0f, -2.0f, 1200.0f / 60.0f}, 0.001f, 1.0f / 60.0f, 7, nullptr);
        Step();
        for (; logged < Log().size(); ++logged)
        {
            const auto& [actor, received] = Log()[logged];
            ASSERT_NE(received.kind, Received::Stay);
            if (received.kind == Received::Enter)
            {
                reported[actor].insert(received.other);
            }
            else
            {
                reported[actor].erase(received.other);
            }
        }
        // Both sides of a pair hear of it: the trigger and what it overlaps (a trigger too, when one that
        // reports triggers meets it).
        std::map<Actor*, std::set<Actor*>> expected;
        // The query has to run after the step and before bodies are teleported again, so that both
        // answers describe the same positions.
        Kiv::PhysicsScene* scene = Physics().GetActiveScene();
        for (const auto& [trigger, owner] : triggers)
        {
            std::set<Actor*> found;
            WholeWorldQuery query(*trigger, found);
            scene->GetWorld().contactTest(trigger->GetCollisionObject(), query);
            for (Actor* other : found)
            {
                expected[owner].insert(other);
                expected[other].insert(owner);
            }
            pairsSeen += static_cast<int>(found.size());
        }
        // An actor whose last partner has left still has an empty set here, while the expected map
        // never creates one. Without this the maps would differ although they mean the same.
        std::erase_if(reported, [](const auto& entry) { return entry.second.empty(); });
        ASSERT_EQ(reported, expected) << "after step " << step;
    }
    // Two empty maps compare equal, so without this check a scene in which nothing met would pass.
    EXPECT_GT(pairsSeen, 500) << "the scene keeps its triggers busy";
}

TEST_F(PhysicsTriggers, HandlerMayDestroyTheSceneDuringDispatch)
{
    Actor* zone = MakeActor();
    Actor* crate = MakeActor();
    AddBox(PhysXActorType::Trigger, {0, 0, 0}, {100, 100, 100}, zone);
    AddBox(PhysXActorType::Dynamic, {0, 0, 0}, {10, 10, 10}, crate);
    Step();
    ASSERT_EQ(Events(zone).size(), 1u);
    // The scene goes away here between two steps, while the crate is still inside the zone. The
    // following step then runs with no active scene and passes by returning, without touching the
    // pair that was open.
    EXPECT_TRUE(Physics().DestroyScene("Test"));
    Step();
}

// A level change from a trigger handler: the physics scene goes away while the step still has events.
class SceneDestroyingHandler : public Component
{
public:
    explicit SceneDestroyingHandler(Actor* owner) : Component(owner) {}
    void OnCollisionEnter(const CollisionInfo&) override
    {
        ++calls;
        // The call comes from inside the interface's own Step, so the step must not use the scene
        // again once this handler returns. The counter belongs to the actor's component and not to
        // the scene, so the test can still read it afterwards.
        Kiv::ServiceRegistry::Get<Kiv::PhysicsInterface>()->DestroyScene("Test");
    }
    int calls = 0;
};

TEST_F(PhysicsTriggers, HandlerDestroyingTheSceneMidDispatchDropsTheRemainingEvents)
{
    // One zone over three crates: three pairs begin in the same step, each reported to both sides.
    Actor* zone = MakeActor();
    SceneDestroyingHandler* handler = zone->AddComponent<SceneDestroyingHandler>();
    AddBox(PhysXActorType::Trigger, {0, 0, 0}, {200, 200, 200}, zone);
    Actor* crates[3] = {MakeActor(), MakeActor(), MakeActor()};
    for (int i = 0; i < 3; ++i)
    {
        AddBox(PhysXActorType::Kinematic, {static_cast<float>(i * 50), 0, 0}, {10, 10, 10}, crates[i]);
    }
    Step();
    EXPECT_EQ(handler->calls, 1) << "the first enter destroys the scene; no later event is delivered";
    // Three pairs with two sides each would make six deliveries. Only the first gets through, so
    // even the crate of that same pair hears nothing.
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].first, zone);
    for (Actor* crate : crates)
    {
        EXPECT_TRUE(Events(crate).empty());
    }
    EXPECT_EQ(Physics().FindScene("Test"), nullptr);
    Step();  // nothing active any more

    // A new scene steps and reports as before.
    Physics().CreateScene("Test");
    // Needed as well as the creation, since a new scene does not become active by itself, even
    // under the name of the old one.
    Physics().SetActiveScene("Test");
    Actor* second = MakeActor();
    Actor* box = MakeActor();
    AddBox(PhysXActorType::Trigger, {0, 0, 0}, {100, 100, 100}, second);
    AddBox(PhysXActorType::Kinematic, {0, 0, 0}, {10, 10, 10}, box);
    Step();
    EXPECT_EQ(Events(second).size(), 1u);
    EXPECT_EQ(Events(box).size(), 1u);
}

// The same world built and stepped twice gives the same bits.
std::vector<float> RunScenario()
{
    // Each run starts from an empty registry with new services, so nothing cached or left over
    // from the first can influence the second.
    Kiv::ServiceRegistry::Clear();
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::PhysXMaterialLibrary>());
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::PhysicsInterface>(100.0f, 981.0f));
    auto* physics = Kiv::ServiceRegistry::Get<Kiv::PhysicsInterface>();
    physics->Initialize();
    physics->CreateScene("Run");
    physics->SetActiveScene("Run");
    std::vector<Vec3> floor = {{-500, 0, -500}, {500, 0, -500}, {-500, 0, 500}, {500, 0, 500}};
    // Both triangles are wound so that their normal, the second edge vector of each crossed into
    // place, points up along +y, to the side the bodies fall from.
    std::vector<std::uint32_t> indices = {0, 2, 1, 1, 2, 3};
    Kiv::RigidActorDesc ground;
    ground.geometryType = PhysXGeometryType::TriangleMesh;
    ground.triangleMesh = physics->CookTriangleMesh(floor, indices);
    physics->CreateRigidActor(ground);
    std::vector<Kiv::RigidActor*> boxes;
    for (int i = 0; i < 20; ++i)
    {
        Kiv::RigidActorDesc desc;
        desc.actorType = PhysXActorType::Dynamic;
        desc.geometryType = i % 2 ? PhysXGeometryType::Box : PhysXGeometryType::Sphere;
        desc.boxHalfExtents = {10, 10, 10};
        desc.radius = 10.0f;
        // Turning before moving spins a body about its own centre; the other order would swing its
        // position about the world's y axis. Body 7, for example, is a box at {30, 225, 15}: 7 % 5
        // = 2 columns, 50 + 25 * 7 in height and 7 / 5 = 1 row. Columns are 15 apart while bodies
        // are 20 wide, so they land on each other and the solver has many contacts to settle.
        desc.pose =
            Mat::CreateRotationAroundY(0.3f * static_cast<float>(i)) *
            Mat::CreateTranslation({static_cast<float>(i % 5) * 15.0f, 50.0f + 25.0f * static_cast<float>(i),
                                    static_cast<float>(i / 5) * 15.0f});
        boxes.push_back(physics->CreateRigidActor(desc));
    }
    Kiv::ControllerDesc cd;
    cd.radius = 20.0f;
    cd.height = 140.0f;
    cd.stepOffset = 20.0f;
    cd.slopeLimit = 0.42f;
    cd.position = {-200.0f, 91.0f, 30.0f};
    Kiv::CapsuleController* capsule = physics->CreateController(cd);
    for (int i = 0; i < 300; ++i)
    {
        // The capsule moves before the world steps, in the same order each time. Swapping the two
        // calls would change the result, though both runs would still agree. Its way along x leads
        // through the heap of bodies.
        capsule->Move({3.0f, -2.0f, 0.2f}, 0.001f, 1.0f / 60.0f, 7, nullptr);
        physics->Step(1.0f / 60.0f);
    }
    // The values are copied out before the Clear below takes the bodies and the capsule away. Five
    // numbers for each of 20 bodies and three for the capsule make 103.
    std::vector<float> out;
    for (Kiv::RigidActor* b : boxes)
    {
        const Kiv::PhysicsPose p = b->GetGlobalPose();
        out.insert(out.end(), {p.position.x, p.position.y, p.position.z, p.rotation.w, p.rotation.x});
    }
    const auto c = capsule->GetPosition();
    out.insert(out.end(), {static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z)});
    Kiv::ServiceRegistry::Clear();
    return out;
}

TEST(PhysicsDeterminism, SameScenarioTwiceGivesIdenticalBits)
{
    const std::vector<float> first = RunScenario();
    const std::vector<float> second = RunScenario();
    ASSERT_EQ(first.size(), second.size());
    // Compares bytes and not numbers, which is stricter than == in telling 0 from -0, and leaves
    // no tolerance in which a small drift could hide. The sizes are asserted equal first, since
    // the length is taken from the first run only.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
    EXPECT_LT(first[1], 100.0f) << "the bodies did fall";
}
}  // namespace
