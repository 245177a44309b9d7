/*
 * Drives a Scene without a window and observes it through recording components, the actors' inView
 * values and the scene's own queries. The fixture registers a SceneProvider that points at its
 * scene, since tagging an actor and projecting a point both go through the current scene. Actors
 * are created with new and handed to the scene, which destroys them. Tests place actors, usually
 * run one Update, and then compare the journal or the chosen enemies. The last test checks the
 * same ownership one level up, with an Environment that holds the scene.
 */
#include "engine/world/Scene.h"

#include <gtest/gtest.h>

#include "HeadlessGraphics.h"
#include "RecordingComponent.h"
#include "engine/core/Environment.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/Mesh.h"
#include "engine/world/AIManager.h"
#include "engine/world/Actor.h"
#include "engine/world/NavigationGraph.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/components/CameraComponent.h"
#include "engine/world/components/MeshComponent.h"

namespace
{
using CommonUtilities::Vector2;
using CommonUtilities::Vector3;

class SceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: old services go first, then the provider is registered, and it must
        // know the scene before a test tags an actor.
        Kiv::ServiceRegistry::Clear();
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::SceneProvider>());
        Kiv::ServiceRegistry::Get<Kiv::SceneProvider>()->scene = &scene;
        scene.Clear();
    }
    // Runs before the fixture's members are destroyed, so the scene is torn down with no provider
    // registered.
    void TearDown() override { Kiv::ServiceRegistry::Clear(); }

    // Builds an actor whose calls appear in the journal under its label. isStatic is set before
    // the scene receives the actor, and the tags come after that.
    Actor* Add(const std::string& label, bool isStatic, std::vector<std::string> tags = {})
    {
        auto* actor = new Actor();
        actor->isStatic = isStatic;
        scene.AddActor(actor);
        actor->SetTags(std::move(tags));
        auto* recorder = actor->AddComponent<RecordingComponent>();
        recorder->journal = &journal;
        recorder->label = label;
        return actor;
    }

    // A camera at the origin looking along +z, field of view 90 degrees.
    Actor* AddCamera()
    {
        auto* camera = new Actor();
        scene.AddActor(camera);
        camera->SetTags({"camera"});
        // 90 degrees and 1600 by 900 match the numbers worked out in ProjectToScreenCases; depths
        // run from 1 to 10000.
        camera->EmplaceComponent<CameraComponent>(90.0f, 1.0f, 10000.0f, 1600u, 900u);
        return camera;
    }

    HeadlessGraphics graphics{1600, 900};  // the client size projections use
    std::vector<std::string> journal;      // outlives the scene's actors
    Scene scene;
};

// A mesh component whose mesh spans -1 to 1 on every axis, added through the actor like the spawner does.
std::shared_ptr<Mesh> UnitBoxMesh()
{
    auto mesh = std::make_shared<Mesh>();
    std::vector<Submesh> submeshes;
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    // The geometry stays empty, because the culling tests need only the bounds.
    mesh->InitWithBounds("UnitBox", submeshes, vertices, indices, Mesh::Bounds{{-1, -1, -1}, {1, 1, 1}});
    return mesh;
}

// Supplies the mesh itself, so AddComponent can create it with no arguments besides the owner.
class BoxMesh : public MeshComponent
{
public:
    explicit BoxMesh(Actor* owner) : MeshComponent(owner, UnitBoxMesh()) {}
};
}  // namespace

// A scene destroyed while it is the current one leaves the provider without a scene, so that an actor given
// tags afterwards joins no list instead of writing into the freed scene (a benchmark that spawned a level,
// dropped its scene and then tagged actors crashed now and then). A scene that is not the current one
// leaves the provider alone.
TEST_F(SceneTest, ASceneThatGoesIsNoLongerTheCurrentScene)
{
    Kiv::SceneProvider& provider = *Kiv::ServiceRegistry::Get<Kiv::SceneProvider>();
    {
        // Destroyed at the end of this block without ever having been the provider's scene.
        const Scene other;
    }
    EXPECT_EQ(provider.scene, &scene);
    auto current = std::make_unique<Scene>();
    provider.scene = current.get();
    current.reset();
    EXPECT_EQ(provider.scene, nullptr);
    Actor tagged;
    tagged.SetTags({"enemy"});
    // The tag mustn't land in the fixture's scene either: with no current scene it is stored in no
    // list.
    EXPECT_EQ(scene.FindTagList("enemy"), nullptr);
}

TEST_F(SceneTest, UpdateOrderCullsMeshesAndHandsEnemiesToTheAI)
{
    AddCamera();
    Actor* plain = Add("plain", false);
    Actor* visible = Add("visible", false);
    // 500 ahead lies inside the camera's depth range, while the culled actor at -5000 is behind
    // the camera.
    visible->transform.SetPosition({0, 0, 500});
    visible->AddComponent<BoxMesh>();
    Actor* culled = Add("culled", false);
    culled->transform.SetPosition({0, 0, -5000});
    culled->AddComponent<BoxMesh>();
    Actor* still = Add("static", true);
    Actor* asleep = Add("inactive", false);
    asleep->SetActive(false);
    Actor* enemy = Add("enemy", false, {"enemy"});
    Actor* staticEnemy = Add("static enemy", true, {"enemy"});
    // Update writes 0 or 1 to inView, so a 7 that survives proves the actor was passed over.
    still->inView = 7;
    asleep->inView = 7;

    scene.Update(0.016f);

    // The enemies come last, and each appears once: they are updated through the AI and not a
    // second time with the ordinary actors. That route also reaches the static enemy, although the
    // plain static actor gets no call.
    EXPECT_EQ(journal, (std::vector<std::string>{"plain:update", "visible:update", "culled:culled",
                                                 "enemy:update", "static enemy:update"}));
    EXPECT_EQ(plain->inView, 1);
    EXPECT_EQ(visible->inView, 1);
    EXPECT_EQ(culled->inView, 0);
    EXPECT_EQ(still->inView, 7);
    EXPECT_EQ(asleep->inView, 7);
    EXPECT_EQ(enemy->inView, 1);
    EXPECT_EQ(staticEnemy->inView, 1);
}

TEST_F(SceneTest, WithoutACameraEveryActiveDynamicActorUpdates)
{
    Actor* behind = Add("behind", false);
    // With a camera this position would be culled, as in the test above; without one there is
    // nothing to cull against.
    behind->transform.SetPosition({0, 0, -5000});
    behind->AddComponent<BoxMesh>();
    Add("static", true);
    scene.Update(0.016f);
    EXPECT_EQ(journal, std::vector<std::string>{"behind:update"});
    EXPECT_EQ(behind->inView, 1);
}

TEST_F(SceneTest, NavigationMeshActorIsQueuedAndInViewEveryFrame)
{
    auto* navMesh = new Actor();
    scene.AddActor(navMesh);
    scene.GetNavigationGraph()->navMeshActor = navMesh;
    scene.Update(0.0f);
    // The actor has no mesh component, so its place in the render queue comes from being the
    // graph's navMeshActor.
    EXPECT_EQ(navMesh->renderQueued, 1);
    EXPECT_EQ(navMesh->inView, 1);
}

TEST_F(SceneTest, TenEnemiesAreAllChosenInListOrder)
{
    Add("player", false, {"player"});
    std::vector<Actor*> enemies;
    for (std::size_t i = 0; i < 10; ++i)
    {
        enemies.push_back(Add("enemy", false, {"enemy"}));
        // Distances fall from 1000 to 100, so the list order is the reverse of nearest first. Ten
        // is below the limit of 24, and the result keeps the list order, which shows that no
        // sorting took place.
        enemies.back()->transform.SetPosition({static_cast<float>(100 * (10 - i)), 0, 0});
    }
    scene.Update(0.0f);
    EXPECT_EQ(scene.GetNearestEnemies(), enemies);
}

TEST_F(SceneTest, ThirtyEnemiesGiveTheTwentyFourNearest)
{
    Add("player", false, {"player"});
    std::vector<Actor*> enemies;
    for (std::size_t i = 0; i < 30; ++i)
    {
        enemies.push_back(Add("enemy", false, {"enemy"}));
        // Distances run from 3000 for the first enemy down to 100 for the last. The six farthest,
        // 3000 to 2500, must be left out, and number 6 at 2400 is the farthest one kept.
        enemies.back()->transform.SetPosition({static_cast<float>(100 * (30 - i)), 0, 0});
    }
    scene.Update(0.0f);
    const auto& nearest = scene.GetNearestEnemies();
    ASSERT_EQ(nearest.size(), Scene::IndicatorCount);
    for (std::size_t i = 0; i < 30; ++i)
    {
        // Counting leaves the order of the result open but still catches an enemy that was chosen
        // twice.
        EXPECT_EQ(std::count(nearest.begin(), nearest.end(), enemies[i]), i < 6 ? 0 : 1) << i;
    }
}

TEST_F(SceneTest, GetNearestActorsSkipsSelfInactiveAndNull)
{
    Actor* origin = Add("origin", false);
    Actor* sleeping = Add("sleeping", false);
    sleeping->SetActive(false);
    Actor* near = Add("near", false);
    near->transform.SetPosition({1, 0, 0});
    // Five are asked for but only one candidate qualifies, so the result is shorter than the
    // request.
    EXPECT_EQ(scene.GetNearestActors(origin, {origin, sleeping, nullptr, near}, 5),
              std::vector<Actor*>{near});
    EXPECT_TRUE(scene.GetNearestActors(nullptr, {near}, 5).empty());
    EXPECT_TRUE(scene.GetNearestActors(origin, {near}, 0).empty());
    // A null entry is skipped and leaves no placeholder, so positions can't be matched to the
    // input by index.
    EXPECT_EQ(scene.GetActorPositions({near, nullptr, origin}),
              (std::vector<Vector3<float>>{{1, 0, 0}, {0, 0, 0}}));
}

TEST_F(SceneTest, ProjectToScreenCases)
{
    AddCamera();
    struct Case
    {
        const char* name;
        Vector3<float> point;
        bool projects;
        Vector2<float> expected;
    };
    // Field of view 90: h = 1; vertical tangent 900 / 1600 = 0.5625.
    const Case cases[] = {
        {"centre", {0, 0, 100}, true, {800, 450}},
        {"right edge", {100, 0, 100}, true, {1600, 450}},
        {"top edge", {0, 56.25f, 100}, true, {800, 0}},
        {"behind", {0, 0, -10}, false, {}},
        {"exactly at the minimum depth", {0, 0, 1e-6f}, false, {}},
    };
    for (const Case& c : cases)
    {
        Vector2<float> screen{-1, -1};
        EXPECT_EQ(scene.ProjectToScreen(c.point, screen), c.projects) << c.name;
        if (c.projects)
        {
            EXPECT_NEAR(screen.x, c.expected.x, 0.05f) << c.name;
            EXPECT_NEAR(screen.y, c.expected.y, 0.05f) << c.name;
        }
    }

    // A minimised window has no pixels: the projection fails instead of dividing by zero.
    graphics.Resize(1600, 0);
    Vector2<float> screen;
    EXPECT_FALSE(scene.ProjectToScreen({0, 0, 100}, screen));
    // The engine's size is read at each call: back to 1600 x 900, and then at 800 x 450 the same point
    // lands at half the coordinates.
    graphics.Resize(1600, 900);
    ASSERT_TRUE(scene.ProjectToScreen(cases[1].point, screen));
    EXPECT_NEAR(screen.x, cases[1].expected.x, 0.05f);
    graphics.Resize(800, 450);
    ASSERT_TRUE(scene.ProjectToScreen(cases[1].point, screen));
    EXPECT_NEAR(screen.x, cases[1].expected.x / 2.0f, 0.05f);
    EXPECT_NEAR(screen.y, cases[1].expected.y / 2.0f, 0.05f);

    // The call is made on a scene that has a camera, yet it fails, because projection depends on
    // the provider's current scene.
    Kiv::ServiceRegistry::Get<Kiv::SceneProvider>()->scene = nullptr;
    EXPECT_FALSE(scene.ProjectToScreen({0, 0, 100}, screen));
}

TEST_F(SceneTest, IndicatorPointsComeFromEnemiesInFront)
{
    AddCamera();
    Add("player", false, {"player"});
    Actor* ahead = Add("ahead", false, {"enemy"});
    // The indicator is expected at the screen centre, which is where (0, 0, 100) projects, so the
    // point used lies 200 above the enemy's position.
    ahead->transform.SetPosition({0, -200, 100});
    Actor* behind = Add("behind", false, {"enemy"});
    // Depth -100 doesn't project, so this enemy adds no point at all and the list holds one entry
    // instead of two.
    behind->transform.SetPosition({0, -200, -100});
    scene.Update(0.0f);
    ASSERT_EQ(scene.GetIndicatorPoints().size(), 1u);
    EXPECT_NEAR(scene.GetIndicatorPoints()[0].x, 800.0f, 0.05f);
    EXPECT_NEAR(scene.GetIndicatorPoints()[0].y, 450.0f, 0.05f);
}

TEST_F(SceneTest, TagListsAndFindFirstActorWithTag)
{
    Actor* first = Add("first", true, {"door"});
    Actor* second = Add("second", true, {"door"});
    // Adding an actor that is already listed appends it again; the list doesn't remove duplicates.
    scene.AddActorToTag("door", first);
    EXPECT_EQ(scene.GetActorsWithTag("door"), (std::vector<Actor*>{first, second, first}));
    EXPECT_TRUE(scene.GetActorsWithTag("window").empty());
    EXPECT_EQ(FindFirstActorWithTag("door"), first);
    EXPECT_EQ(FindFirstActorWithTag("window"), nullptr);
}

TEST_F(SceneTest, ClearReplacesAIAndGraphAndDestroysActorsButKeepsTagLists)
{
    Add("a", true, {"door"});
    const AIManager* oldManager = scene.GetAIManager();
    ASSERT_NE(oldManager, nullptr);
    scene.Clear();
    EXPECT_EQ(journal, std::vector<std::string>{"a:destroyed"});
    EXPECT_TRUE(scene.GetActors().empty());
    EXPECT_NE(scene.GetNavigationGraph(), nullptr);
    // The entry left behind refers to an actor that has just been destroyed, so the test checks
    // the size and leaves the pointer alone.
    EXPECT_EQ(scene.GetActorsWithTag("door").size(), 1u);
}

namespace
{
// The smallest concrete Environment: the overrides do nothing, and Adopt passes a scene to the
// owning pointer inherited from the base.
class OwningEnvironment final : public Kiv::Environment
{
public:
    bool Init() override { return true; }
    void Update(float) override {}
    void Render(GraphicsCommandList&) override {}
    void Adopt(Scene* owned) { scene.reset(owned); }
};
}  // namespace

TEST(SceneOwnership, TheEnvironmentDeletesItsSceneWithTheActors)
{
    // Declared outside the block so that it is still alive when the environment's destruction
    // makes the recorder write its last entry.
    std::vector<std::string> journal;
    {
        OwningEnvironment environment;
        auto* owned = new Scene();
        auto* actor = new Actor();
        owned->AddActor(actor);
        auto* recorder = actor->AddComponent<RecordingComponent>();
        recorder->journal = &journal;
        recorder->label = "owned";
        environment.Adopt(owned);
    }
    EXPECT_EQ(journal, std::vector<std::string>{"owned:destroyed"});
}
