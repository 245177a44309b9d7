// The frame's CPU side on the null GPU backend, with the renderer started on the build's staged assets:
// the render queues (queue choice, batching and its refusals, sorting, material choice, wireframe, light
// order), the drawing of instanced items, the recorded pass sequence of whole frames, the constant-buffer
// services and the ambient-occlusion kernel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "FrameTestScene.h"
#include "RenderTestSupport.h"
#include "engine/assets/AssetRoots.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/PipelineState.h"
#include "engine/render/PipelineStateDesc.h"
#include "engine/render/RenderFlag.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "platform/gpu/CommandList.h"
#include "platform/gpu/Gpu.h"

namespace
{

using CommonUtilities::Matrix4x4;
using CommonUtilities::Vector3;
using Kiv::Gpu::CommandType;

// A world matrix that only moves. Under the default identity camera its z is the item's sort
// depth.
Matrix4x4<float> At(float x, float y, float z)
{
    return Matrix4x4<float>::CreateTranslation({x, y, z});
}

// The tests share one renderer per process, started once for the suite, so modes, buffers and the
// player trail carry over from one test to the next. A test describes its objects with Entry,
// sorts them with Build and reads the queues back, or draws a whole frame with Record and walks
// the recorded commands. Entries hold plain pointers to the box and to the material lists, which
// the fixture keeps alive for the length of a test.
class RenderQueues : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The asset root has to be set before start-up, because the renderer loads its built-in
        // shaders from there and throws when one is missing.
        ASSERT_TRUE(RenderTest::UseStagedAssets());
        ASSERT_TRUE(
            GraphicsEngine::GetInstance().InitializeHeadless(Kiv::Gpu::BackendKind::Null, 320, 180, false))
            << Kiv::Gpu::LastErrorMessage();
    }

    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so no test runs against a renderer that
        // didn't start.
        ASSERT_TRUE(graphics.IsInitialized());
        // The call takes a step and not a mode: after a test that left mode 9 the step is -9,
        // which brings the shared renderer back to mode 0.
        graphics.CycleDebugRenderMode(-graphics.GetDebugRenderMode());
        box = RenderTest::MakeBox("QueueBox", 10, 10, 10);
        deferred = {RenderTest::MakeMaterial(graphics, "M_Deferred", false, {1, 1, 1, 1})};
        forward = {RenderTest::MakeMaterial(graphics, "M_Forward", true, {1, 1, 1, 1})};
    }

    // The material list is stored as a pointer, so the caller's vector must outlive the entry. A
    // null list is allowed and selects the default material.
    RenderEntry Entry(const std::vector<std::shared_ptr<Material>>* materials, const Matrix4x4<float>& world,
                      std::int32_t id = 0)
    {
        RenderEntry entry;
        entry.mesh = box.get();
        entry.materials = materials;
        entry.worldTransform = world;
        entry.objectId = id;
        return entry;
    }

    // The list borrows the entries' storage for the length of the call, which is why callers may
    // pass a braced temporary.
    void Build(const std::vector<RenderEntry>& entries, const Matrix4x4<float>& camera = Matrix4x4<float>())
    {
        RenderList list;
        list.entries = entries.data();
        list.entryCount = static_cast<std::uint32_t>(entries.size());
        graphics.BuildRenderQueues(camera, list);
    }

    // Records one frame of the list and returns the recording.
    const Kiv::Gpu::CommandList& Record(const RenderList& list, GraphicsCommandList& commands)
    {
        // EXPECT and not ASSERT, since ASSERT returns without a value and can't be used in a
        // function that returns one.
        EXPECT_TRUE(graphics.InitCommandList("Queue test", commands));
        graphics.RenderFrame(commands, Matrix4x4<float>(), Matrix4x4<float>(), Matrix4x4<float>(), list,
                             {0, 0, 0, 1}, 57.3f);
        // The recording is read after Finish and is reached through the caller's command list, so
        // the caller keeps that list alive while it looks at the commands.
        commands.Finish();
        return *commands.GetRecorded();
    }

    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    std::shared_ptr<Mesh> box;
    // Lists of a single material, so each submesh of the box falls to that material. One goes to
    // the deferred queue, the other to the forward queue.
    std::vector<std::shared_ptr<Material>> deferred;
    std::vector<std::shared_ptr<Material>> forward;
};

TEST_F(RenderQueues, EachItemGoesToTheQueueItsMaterialAndFlagsChoose)
{
    // One row sets up a material and an entry and names the queue and flags that must come out.
    // The geometry-shader bit is left out of expectFlags and added in the comparison.
    struct Case
    {
        const char* what;
        bool forwardMaterial;
        std::uint32_t materialFlags;
        float alpha;
        std::uint32_t entryFlags;
        bool expectForward;
        std::uint32_t expectFlags;
    };
    // Three things send an item forward: a forward material, an alpha or premultiplied flag
    // together with an alpha below 1, or the entry's own forward flag. The row with the alpha flag
    // at exactly 1 stays deferred, though the flag is still carried on the item. In each row the
    // item's flags are the union of the material's and the entry's.
    const Case cases[] = {
        {"deferred material", false, 0, 1.0f, 0, false, RenderFlag::DomainDeferred},
        {"domain 0 always forward", true, 0, 1.0f, 0, true, RenderFlag::DomainForward | RenderFlag::Alpha},
        {"alpha flag below 1", false, RenderFlag::Alpha, 0.5f, 0, true,
         RenderFlag::DomainDeferred | RenderFlag::Alpha},
        {"alpha flag at 1", false, RenderFlag::Alpha, 1.0f, 0, false,
         RenderFlag::DomainDeferred | RenderFlag::Alpha},
        {"premultiplied below 1", false, 0, 0.25f, RenderFlag::PremultipliedAlpha, true,
         RenderFlag::DomainDeferred | RenderFlag::PremultipliedAlpha},
        {"entry asks for forward", false, 0, 1.0f, RenderFlag::DomainForward, true,
         RenderFlag::DomainDeferred | RenderFlag::DomainForward},
        {"outline and no shadow kept", false, RenderFlag::Outline, 1.0f, RenderFlag::IgnoreShadowPass, false,
         RenderFlag::DomainDeferred | RenderFlag::Outline | RenderFlag::IgnoreShadowPass},
    };
    for (const Case& c : cases)
    {
        std::vector<std::shared_ptr<Material>> materials = {
            RenderTest::MakeMaterial(graphics, "M_Case", c.forwardMaterial, {1, 1, 1, 1}, c.alpha)};
        // Added with |= so that the domain and geometry-shader bits MakeMaterial put there
        // survive. Build reads the flags, so this has to come before it.
        materials[0]->description.flags |= c.materialFlags;
        std::vector<RenderEntry> entries = {Entry(&materials, At(0, 0, 5))};
        entries[0].renderFlags = c.entryFlags;
        Build(entries);
        // Both queues are checked, since an item that landed in the right queue and also in the
        // other one would be drawn twice.
        const auto chosen = c.expectForward ? graphics.GetForwardQueue() : graphics.GetDeferredQueue();
        const auto other = c.expectForward ? graphics.GetDeferredQueue() : graphics.GetForwardQueue();
        ASSERT_EQ(chosen.size(), 1u) << c.what;
        EXPECT_TRUE(other.empty()) << c.what;
        // The material's own flags (here its geometry-shader bit) come along.
        EXPECT_EQ(chosen[0].renderFlags, c.expectFlags | PipelineStateDesc::GeometryShaderFlag) << c.what;
        // Items of the deferred shader that neither dither nor dissolve draw its plain variant.
        const Material& material = *materials[0];
        EXPECT_EQ(chosen[0].pipelineState,
                  c.forwardMaterial ? &material.pipelineState : &material.plainPipelineState)
            << c.what;
    }
}

TEST_F(RenderQueues, EqualKeysBatchUnlessSkinnedOrAnimatedOrUnkeyed)
{
    const std::vector<std::uint64_t> keyA = {7};
    const std::vector<std::uint64_t> keyB = {8};
    // Two empty key lists compare equal, so a plain comparison would batch them. The last case
    // requires that they stay apart.
    const std::vector<std::uint64_t> none;
    // The first three changes after Nothing touch the second entry alone, while the last two take
    // the keys from both, so that the two entries still match each other.
    enum class Change
    {
        Nothing,
        Skinned,
        EffectActive,
        OtherKey,
        NoKeys,
        EmptyKeys,
    };
    struct Case
    {
        const char* what;
        Change change;
        std::size_t items;
    };
    const Case cases[] = {
        {"same key", Change::Nothing, 1},
        {"second skinned", Change::Skinned, 2},
        {"second animated", Change::EffectActive, 2},
        {"other key", Change::OtherKey, 2},
        {"no keys", Change::NoKeys, 2},
        {"empty keys", Change::EmptyKeys, 2},
    };
    // Stands in for a skeleton pose. Its contents don't matter here, as the entry is only queued
    // and not drawn.
    const Matrix4x4<float> palette[128];
    for (const Case& c : cases)
    {
        // Different ids and positions show which entry an item came from and in which order the
        // instances were added.
        std::vector<RenderEntry> entries = {Entry(&deferred, At(0, 0, 5), 11),
                                            Entry(&deferred, At(4, 0, 9), 12)};
        entries[0].batchKeys = &keyA;
        entries[1].batchKeys = &keyA;
        switch (c.change)
        {
            case Change::Skinned:
                entries[1].skinned = true;
                entries[1].skinningPalette = palette;
                break;
            case Change::EffectActive:
                entries[1].effectActive = true;
                break;
            case Change::OtherKey:
                entries[1].batchKeys = &keyB;
                break;
            case Change::NoKeys:
                entries[0].batchKeys = nullptr;
                entries[1].batchKeys = nullptr;
                break;
            case Change::EmptyKeys:
                entries[0].batchKeys = &none;
                entries[1].batchKeys = &none;
                break;
            case Change::Nothing:
                break;
        }
        Build(entries);
        const auto queue = graphics.GetDeferredQueue();
        ASSERT_EQ(queue.size(), c.items) << c.what;
        if (c.items == 1)
        {
            // The first entry decides the item; the second adds an instance.
            EXPECT_EQ(queue[0].objectId, 11);
            ASSERT_EQ(queue[0].instanceTransforms.size(), 2u);
            EXPECT_EQ(queue[0].instanceTransforms[0], At(0, 0, 5));
            EXPECT_EQ(queue[0].instanceTransforms[1], At(4, 0, 9));
        }
        else
        {
            // When batching is refused, each entry becomes an item with its own transform as the
            // single instance.
            EXPECT_EQ(queue[0].instanceTransforms.size(), 1u) << c.what;
            EXPECT_EQ(queue[1].instanceTransforms.size(), 1u) << c.what;
        }
    }
}

TEST_F(RenderQueues, DeferredSortsNearFirstForwardFarFirstByTheCamerasDepthColumn)
{
    std::vector<RenderEntry> entries;
    // The depths are given out of order on purpose: neither 300, 100, 200 nor its reverse matches
    // one of the expected orders, so a queue left unsorted fails. The id repeats the depth to make
    // the result readable.
    for (float z : {300.0f, 100.0f, 200.0f})
    {
        entries.push_back(Entry(&deferred, At(0, 0, z), static_cast<std::int32_t>(z)));
        entries.push_back(Entry(&forward, At(0, 0, z), static_cast<std::int32_t>(z)));
    }
    Build(entries);
    // Reduces a queue to its object ids so that the whole order can be compared at once.
    auto ids = [](std::span<const RenderItem> queue)
    {
        std::vector<std::int32_t> out;
        for (const RenderItem& item : queue)
        {
            out.push_back(item.objectId);
        }
        return out;
    };
    // Near first for deferred items, far first for forward ones, so that see-through surfaces
    // blend over what lies behind them.
    EXPECT_EQ(ids(graphics.GetDeferredQueue()), (std::vector<std::int32_t>{100, 200, 300}));
    EXPECT_EQ(ids(graphics.GetForwardQueue()), (std::vector<std::int32_t>{300, 200, 100}));

    // Depth = x m02 + y m12 + z m22 + m32 of the camera's world matrix as given: turned 90 degrees about
    // y (m02 = -1, m22 = 0) and placed at z = 10, an entry at (3, 0, 7) has depth -3 + 10.
    Matrix4x4<float> camera = Matrix4x4<float>::CreateRotationAroundY(1.5707964f);
    // The position is set after the rotation and replaces only the translation part.
    camera.SetPosition({0, 0, 10});
    Build({Entry(&deferred, At(3, 0, 7))}, camera);
    ASSERT_EQ(graphics.GetDeferredQueue().size(), 1u);
    // The sum is 3 * -1 + 7 * 0 + 10 = 7. Using the inverse of the camera matrix would give 3, so
    // the test tells the two apart. The tolerance covers the rounding of the 90 degree angle.
    EXPECT_NEAR(graphics.GetDeferredQueue()[0].sortDepth, 7.0f, 1e-4f);
}

TEST_F(RenderQueues, SubmeshesTakeTheirMaterialOrTheLastOrTheDefault)
{
    std::vector<MeshVertex> vertices(3);
    std::vector<std::uint32_t> indices = {0, 1, 2, 0, 1, 2, 0, 1, 2};
    // Three ranges of three indices each, whose last number is the material index: 0 is in the
    // list of two, 5 lies past its end and -1 lies before its start.
    std::vector<Submesh> submeshes = {{0, 0, 3, 3, 0}, {0, 3, 3, 3, 5}, {0, 6, 3, 3, -1}};
    Mesh mesh;
    mesh.Init("Parts", submeshes, vertices, indices);
    const std::vector<std::shared_ptr<Material>> two = {
        RenderTest::MakeMaterial(graphics, "M_First", false, {1, 0, 0, 1}),
        RenderTest::MakeMaterial(graphics, "M_Second", false, {0, 1, 0, 1})};
    const std::vector<std::shared_ptr<Material>> empty;
    struct Case
    {
        const std::vector<std::shared_ptr<Material>>* materials;
        std::vector<const Material*> expected;  // by submesh
    };
    // The renderer's own material. It is checked for null first, because the expected rows below
    // would otherwise compare against nothing.
    const Material* fallback = graphics.GetDefaultDeferredMaterial().get();
    ASSERT_NE(fallback, nullptr);
    // With two materials, index 0 takes the first, while 5 and -1 both take the last. With an
    // empty or null list there is no last one, so all three submeshes get the default.
    const Case cases[] = {
        {&two, {two[0].get(), two[1].get(), two[1].get()}},
        {&empty, {fallback, fallback, fallback}},
        {nullptr, {fallback, fallback, fallback}},
    };
    for (const Case& c : cases)
    {
        RenderEntry entry = Entry(c.materials, At(0, 0, 5));
        entry.mesh = &mesh;
        Build({entry});
        const auto queue = graphics.GetDeferredQueue();
        // The box has been replaced by a mesh of three submeshes, and each submesh becomes an item
        // of its own.
        ASSERT_EQ(queue.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i)
        {
            // Equal depths keep no particular order: find each submesh's item.
            for (const RenderItem& item : queue)
            {
                // Items point at the submeshes inside the mesh, so the address identifies them.
                if (item.submesh == &mesh.submeshes[i])
                {
                    EXPECT_EQ(item.material, c.expected[i]) << "submesh " << i;
                }
            }
        }
    }
}

TEST_F(RenderQueues, WireframeItemsByFlagAndEverythingInModeNine)
{
    std::vector<RenderEntry> entries = {Entry(&deferred, At(0, 0, 5), 1), Entry(&forward, At(0, 0, 6), 2)};
    entries[0].renderFlags = RenderFlag::WireMesh;
    // Set so that the check below can show that the wireframe item doesn't take it over.
    entries[0].tintEnabled = true;
    Build(entries);
    ASSERT_EQ(graphics.GetWireframeQueue().size(), 1u);
    const RenderItem& wire = graphics.GetWireframeQueue()[0];
    EXPECT_EQ(wire.renderFlags, RenderFlag::WireMesh);
    // The wireframe item uses the built-in pipeline in place of the one its material brings.
    EXPECT_EQ(wire.pipelineState, &graphics.GetPipelineState(BuiltInPipeline::Wireframe));
    EXPECT_EQ(wire.instanceTransforms, (std::vector<Matrix4x4<float>>{At(0, 0, 5)}));
    EXPECT_FALSE(wire.tintEnabled);
    EXPECT_EQ(wire.objectId, 0);  // other fields keep their defaults
    EXPECT_TRUE(graphics.GetDeferredQueue().empty());
    EXPECT_EQ(graphics.GetForwardQueue().size(), 1u);

    // SetUp left mode 0, so a step of 9 reaches mode 9. There the unflagged forward entry is drawn
    // as wireframe too, which makes two items and leaves the other queues empty. The next SetUp
    // undoes the mode.
    graphics.CycleDebugRenderMode(9);
    Build(entries);
    EXPECT_EQ(graphics.GetWireframeQueue().size(), 2u);
    EXPECT_TRUE(graphics.GetDeferredQueue().empty());
    EXPECT_TRUE(graphics.GetForwardQueue().empty());
}

TEST_F(RenderQueues, DirectionalLightsComeFirstTheLastOneInFront)
{
    RenderTest::FrameScene scene(graphics, 320, 180);
    const auto projection = RenderTest::PerspectiveShadowProjection(40.0f, 300.0f);
    SpotLight spot(1.0f, {1, 1, 1}, projection, 300.0f, 10.0f, 20.0f);
    DirectionalLight second(1.0f, {1, 1, 1}, RenderTest::DirectionalShadowProjection());
    RenderList list;
    // The null entry has to be dropped without disturbing the others, and the directional lights
    // stand second and last, so that both have to move.
    list.lights = {scene.lamp.get(), scene.sun.get(), &spot, nullptr, &second};
    graphics.BuildRenderQueues(Matrix4x4<float>(), list);
    // Without the null the input is lamp, sun, spot, second. The order matches swapping each
    // directional light with the front in turn: sun, lamp, spot, second after the first swap, then
    // second, lamp, spot, sun. The earlier directional light therefore ends up in the place the
    // later one left.
    EXPECT_EQ(graphics.GetFrameLights(),
              (std::vector<Light*>{&second, scene.lamp.get(), &spot, scene.sun.get()}));
}

TEST_F(RenderQueues, ItemsOfMoreThan1024InstancesDrawInRunsThatFitTheInstanceBuffer)
{
    const std::vector<std::uint64_t> key = {3};
    // Exactly one full run, one instance more than fits, and a count that needs three runs.
    for (const std::size_t count : {std::size_t{1024}, std::size_t{1025}, std::size_t{2500}})
    {
        std::vector<RenderEntry> entries;
        for (std::size_t i = 0; i < count; ++i)
        {
            // The x position equals the instance's index, so the first transform of a buffer write
            // tells where that run begins.
            entries.push_back(Entry(&deferred, At(static_cast<float>(i), 0, 5)));
            entries.back().batchKeys = &key;
        }
        Build(entries);
        // The shared key must collapse the entries into one item, otherwise the draws below
        // wouldn't be split from a single instance list.
        ASSERT_EQ(graphics.GetDeferredQueue().size(), 1u);
        GraphicsCommandList commands;
        ASSERT_TRUE(graphics.InitCommandList("Instances", commands));
        // Drawn directly and not through a frame, so the recording holds the draws of this item
        // and no other pass.
        graphics.DrawRenderItem(graphics.GetDeferredQueue()[0], commands);
        commands.Finish();
        std::vector<std::uint32_t> draws;
        std::vector<std::uint32_t> writes;
        std::vector<float> firstTranslations;
        for (const Kiv::Gpu::Command& c : commands.GetRecorded()->Commands())
        {
            if (c.type == CommandType::DrawIndexedInstanced)
            {
                // For an instanced draw this field is the instance count.
                draws.push_back(c.b);
            }
            // Other constant buffers are updated by the same command type, so the instance buffer
            // is picked out by its address. Here the same field is the number of bytes written.
            if (c.type == CommandType::UpdateBuffer && c.object == graphics.GetInstanceBuffer().buffer.get())
            {
                writes.push_back(c.b);
                float x = 0.0f;
                // The translation is the fourth row of a 4x4 float matrix: twelve floats of 4
                // bytes come before it, so x lies at byte 48.
                std::memcpy(&x, static_cast<const std::uint8_t*>(c.data) + 48, sizeof(x));
                firstTranslations.push_back(x);
            }
        }
        std::vector<std::uint32_t> expectedDraws;
        std::vector<std::uint32_t> expectedWrites;
        std::vector<float> expectedFirst;
        // For 2500 instances the runs start at 0, 1024 and 2048 and hold 1024, 1024 and 452. At 64
        // bytes a matrix that is 65536, 65536 and 28928 bytes written.
        for (std::size_t first = 0; first < count; first += 1024)
        {
            const auto run = static_cast<std::uint32_t>(std::min<std::size_t>(1024, count - first));
            expectedDraws.push_back(run);
            expectedWrites.push_back(run * 64);
            expectedFirst.push_back(static_cast<float>(first));
        }
        EXPECT_EQ(draws, expectedDraws) << count;
        EXPECT_EQ(writes, expectedWrites) << count;
        EXPECT_EQ(firstTranslations, expectedFirst) << count << ": each run starts at its own instance";
    }
}

// The frame's passes as annotations ("> name" opens, "<" closes) and the pipeline states set between them.
std::vector<std::string> PassSequence(const Kiv::Gpu::CommandList& list)
{
    // The result is a flat list, so nesting shows only through the order of the opening and
    // closing entries. Commands other than annotations and pipeline markers are dropped.
    std::vector<std::string> out;
    for (const Kiv::Gpu::Command& c : list.Commands())
    {
        // In annotation commands c.a is the length of the text, so the string is built from the
        // length and not up to a terminator.
        const std::string text = c.data != nullptr ? std::string(static_cast<const char*>(c.data), c.a) : "";
        if (c.type == CommandType::BeginEvent)
        {
            out.push_back("> " + text);
        }
        else if (c.type == CommandType::EndEvent)
        {
            out.push_back("<");
        }
        else if (c.type == CommandType::SetMarker && text.starts_with("Set PSO: "))
        {
            // The prefix "Set PSO: " is nine characters long, so "Set PSO: DepthPSO" becomes
            // "DepthPSO".
            out.push_back(text.substr(9));
        }
    }
    return out;
}

// Appends the parts in the order given, so an expected frame can be put together from named
// pieces.
std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> out;
    for (const auto& part : parts)
    {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// Used for the shadow pass, which appears once for each light that casts a shadow.
std::vector<std::string> Repeated(const std::vector<std::string>& part, std::size_t times)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < times; ++i)
    {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

TEST_F(RenderQueues, FramePassSequenceByModeAndLightCount)
{
    // One deferred box, one see-through box; the sun and the lamp cast shadows, extra spot lights do not.
    RenderTest::FrameScene scene(graphics, 320, 180);
    // The copies still point at meshes and materials owned by the scene, which has to live as long
    // as they are drawn.
    std::vector<RenderEntry> entries = {scene.entries[1], scene.entries[4]};
    std::vector<std::unique_ptr<SpotLight>> spots;
    // Seven is the most a case needs: nine lights with lamp and sun, or eight with the lamp alone.
    for (int i = 0; i < 7; ++i)
    {
        spots.push_back(std::make_unique<SpotLight>(1.0f, Vector3<float>(1, 1, 1),
                                                    RenderTest::PerspectiveShadowProjection(40.0f, 300.0f),
                                                    300.0f, 10.0f, 20.0f));
        spots.back()->SetCastsShadow(false);
    }
    // The lamp always comes first, then the sun if wanted, then spots until the count is reached.
    // Eight lights with a sun take 6 spots, nine take 7, and eight without a sun take 7 as well. A
    // larger count would read past the end of spots.
    auto listWith = [&](std::size_t lightCount, bool sun)
    {
        RenderList list;
        list.entries = entries.data();
        list.entryCount = static_cast<std::uint32_t>(entries.size());
        list.lights = {scene.lamp.get()};
        if (sun)
        {
            list.lights.push_back(scene.sun.get());
        }
        for (std::size_t i = 0; list.lights.size() < lightCount; ++i)
        {
            list.lights.push_back(spots[i].get());
        }
        return list;
    };

    // The last entry opens the shadow section and leaves it open, so that any number of shadow
    // passes can follow. The closing entry is the first one of the next piece.
    const std::vector<std::string> start = {"> Render Texture Queue", "<", "Default_PSO",
                                            "> Start Sort Batching",  "<", "> Start Shadow Render"};
    // Forward items before deferred ones, each drawn with its own material's pipeline.
    const std::vector<std::string> shadowPass = {"> Render Shadows", "M_Glass", "M_Red", "<"};
    // Starts by closing the shadow section and ends with three sections still open: the world, the
    // lighting pass and the light pass of the deferred items. The pieces after it have to close
    // them in that order, innermost first.
    const std::vector<std::string> world = {"<",
                                            "> Start World Render",
                                            "> Render deferred items to GBuffer",
                                            "M_Red",
                                            "<",
                                            "> Render scene depth from Deferred items",
                                            "DepthPSO",
                                            "<",
                                            "> SSAO Render",
                                            "ssaoPSO",
                                            "<",
                                            "> SSAO - Resample->blur smoothing",
                                            "ResamplerPSO",
                                            "GaussianBlurPSO",
                                            "GaussianBlurPSO",
                                            "ResamplerPSO",
                                            "<",
                                            "> Start Lighting Pass",
                                            "> Render Deferred Items Lightpass",
                                            "Default_PSO"};
    // The sun comes first; in a normal frame its pass also draws the surfaces' own and ambient light,
    // which otherwise the emissive pass adds after the lights, and the sky pass draws where there is no
    // geometry before it.
    auto lights = [](std::size_t spotCount, const char* sun)
    {
        std::vector<std::string> out = {sun, "DeferredPointLight"};
        // Compared as std::string because == on two const char pointers would compare addresses.
        // The sky goes in front of the sun, so six spots in a normal frame give sky, sun, lamp and
        // then six spot entries.
        if (std::string(sun) == "DeferredSunAndAmbient")
        {
            out.insert(out.begin(), "DeferredSky");
        }
        out.insert(out.end(), spotCount, "DeferredSpotLight");
        return out;
    };
    // With no directional light there is neither a sky nor a sun entry, and the lamp leads.
    auto sunless = [](std::size_t spotCount)
    {
        std::vector<std::string> out = {"DeferredPointLight"};
        out.insert(out.end(), spotCount, "DeferredSpotLight");
        return out;
    };
    // Closes the light pass of the deferred items and then the lighting pass, leaving the world
    // section open.
    const std::vector<std::string> lightsEnd = {"<", "<"};
    const std::vector<std::string> forwardAndParticles = {"> Render Forward items", "M_Glass", "<",
                                                          "> Particles", "<"};
    // The normal frame: the bloom chain (no annotations), then fog, tone mapping (which adds the bloom) and
    // anti-aliasing.
    const std::vector<std::string> normalEnd = {"LuminanceDownsamplePSO",
                                                "ResamplerPSO",
                                                "GaussianBlurPSO",
                                                "GaussianBlurPSO",
                                                "ResamplerPSO",
                                                "> Volumetric Fog",
                                                "VolumetricFogPSO",
                                                "ToneMappingPSO",
                                                "fxaa_PSO",
                                                "<",
                                                "> Render Screenspace stuff",
                                                "<",
                                                "<"};
    // A debug mode has no bloom chain, no fog pipeline and no anti-aliasing, but tone mapping
    // still runs. As in the normal ending, the last entry closes the world section.
    const std::vector<std::string> debugEnd = {
        "> Skipping fog pass", "ToneMappingPSO", "<", "> Render Screenspace stuff", "<", "<"};
    struct Case
    {
        std::int32_t mode;
        std::size_t lightCount;
        bool sun;
        std::vector<std::string> expected;
    };
    // The rows cross the mode with eight and nine lights and add one without a sun. Eight lights
    // with a sun give two shadow passes, for sun and lamp. Without the sun one remains, and nine
    // lights give none even though the sun and the lamp still cast shadows.
    const Case cases[] = {
        {0, 8, true,
         Joined({start, Repeated(shadowPass, 2), world, lights(6, "DeferredSunAndAmbient"), lightsEnd,
                 forwardAndParticles, normalEnd})},
        {1, 8, true,
         Joined({start, Repeated(shadowPass, 2), world, lights(6, "DeferredDirLight"), lightsEnd,
                 forwardAndParticles, debugEnd})},
        // With more than eight lights no shadow map is rendered; every light still lights the scene.
        {0, 9, true,
         Joined(
             {start, world, lights(7, "DeferredSunAndAmbient"), lightsEnd, forwardAndParticles, normalEnd})},
        {1, 9, true,
         Joined({start, world, lights(7, "DeferredDirLight"), lightsEnd, forwardAndParticles, debugEnd})},
        // Without a sun the emissive pass adds the surfaces' own and ambient light after the lights.
        {0, 8, false,
         Joined({start,
                 Repeated(shadowPass, 1),
                 world,
                 sunless(7),
                 lightsEnd,
                 {"EmissivePSO"},
                 forwardAndParticles,
                 normalEnd})},
    };
    for (const Case& c : cases)
    {
        // The step is the distance from the current mode, so the rows can stand in any order.
        graphics.CycleDebugRenderMode(c.mode - graphics.GetDebugRenderMode());
        GraphicsCommandList commands;
        const RenderList list = listWith(c.lightCount, c.sun);
        const std::vector<std::string> sequence = PassSequence(Record(list, commands));
        EXPECT_EQ(sequence, c.expected)
            << "mode " << c.mode << ", " << c.lightCount << " lights" << (c.sun ? "" : ", no sun");
    }
}

TEST_F(RenderQueues, EveryFrameAnnotationIsClosedAndTheLightTableHoldsEight)
{
    RenderTest::FrameScene scene(graphics, 320, 180);
    std::vector<std::unique_ptr<SpotLight>> spots;
    // Together with the scene's own sun and lamp this makes twelve lights, four more than the
    // table holds.
    for (int i = 0; i < 10; ++i)
    {
        spots.push_back(std::make_unique<SpotLight>(1.0f, Vector3<float>(1, 1, 1),
                                                    RenderTest::PerspectiveShadowProjection(40.0f, 300.0f),
                                                    300.0f, 10.0f, 20.0f));
        scene.renderList.lights.push_back(spots.back().get());
    }
    // The address of the light buffer picks its uploads out of the other buffer updates in the
    // frame.
    const Kiv::Gpu::Buffer* lightBuffer = graphics.GetConstantBuffer(ConstantBufferSlot::Light)->buffer.get();
    for (const std::int32_t mode : {0, 1, 9})
    {
        graphics.CycleDebugRenderMode(mode - graphics.GetDebugRenderMode());
        GraphicsCommandList commands;
        const Kiv::Gpu::CommandList& recorded = Record(scene.renderList, commands);
        int depth = 0;
        int lowest = 0;
        std::uint32_t largestCount = 0;
        for (const Kiv::Gpu::Command& c : recorded.Commands())
        {
            depth += c.type == CommandType::BeginEvent ? 1 : (c.type == CommandType::EndEvent ? -1 : 0);
            // The final depth alone isn't enough: a close before its open also sums to 0, but
            // takes the depth to -1 on the way. Both values at 0 mean that each close has an open
            // before it.
            lowest = std::min(lowest, depth);
            if (c.type == CommandType::UpdateBuffer && c.object == lightBuffer)
            {
                // The upload must cover the whole record before the count is read from inside it.
                ASSERT_EQ(c.b, sizeof(LightBufferRecord));
                std::uint32_t count = 0;
                std::memcpy(&count,
                            static_cast<const std::uint8_t*>(c.data) + offsetof(LightBufferRecord, count),
                            sizeof(count));
                // The buffer may be written more than once in a frame, so the largest count is
                // kept and compared with the limit at the end.
                largestCount = std::max(largestCount, count);
            }
        }
        EXPECT_EQ(depth, 0) << "mode " << mode;
        EXPECT_EQ(lowest, 0) << "mode " << mode;
        EXPECT_EQ(largestCount, 8u) << "mode " << mode << ": twelve lights fill the eight records";
    }
}

TEST_F(RenderQueues, FogVolumesFillAtMostEightSlots)
{
    // Ten actors tagged "boxvolume" in the published scene: the volume table takes the first eight.
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::SceneProvider>());
    // The registry takes ownership of the provider, so the test keeps a plain pointer to it.
    auto* provider = Kiv::ServiceRegistry::Get<Kiv::SceneProvider>();
    Scene scene;
    // Publishes a scene that lives on this function's stack, which is why the pointer is taken
    // back once the frame is recorded.
    provider->scene = &scene;
    for (int i = 0; i < 10; ++i)
    {
        auto* actor = new Actor();
        // The x position numbers the actors, so a table slot shows which actor filled it.
        actor->transform = At(static_cast<float>(i), 0, 0);
        scene.AddActor(actor);
        actor->SetTags({"boxvolume"});
    }
    RenderList empty;
    GraphicsCommandList commands;
    const Kiv::Gpu::CommandList& recorded = Record(empty, commands);
    // The provider stays registered for the rest of the process. Left pointing at the local scene,
    // it would lead later frames to an object that no longer exists.
    provider->scene = nullptr;
    const Kiv::Gpu::Buffer* volumeBuffer =
        graphics.GetConstantBuffer(ConstantBufferSlot::Volume)->buffer.get();
    const Kiv::Gpu::Command* upload = nullptr;
    for (const Kiv::Gpu::Command& c : recorded.Commands())
    {
        // Keeps the last matching upload, which is the one in force when the frame ends.
        upload = c.type == CommandType::UpdateBuffer && c.object == volumeBuffer ? &c : upload;
    }
    ASSERT_NE(upload, nullptr);
    // The size is checked first because the copy below reads a whole record from the recorded
    // bytes.
    ASSERT_EQ(upload->b, sizeof(VolumeBufferRecord));
    VolumeBufferRecord volumes;
    std::memcpy(&volumes, upload->data, sizeof(volumes));
    EXPECT_EQ(volumes.volumeCount, 8);
    // Slot 7 holds the actor at x = 7, so the slots follow the order in which the actors were
    // added and the ones at 8 and 9 are left out.
    EXPECT_EQ(volumes.volumes[7].transform, At(7, 0, 0));
    EXPECT_EQ(volumes.volumes[7].parameters[0], 1.0f);
    EXPECT_EQ(volumes.fogDensity, 0.075f);
    EXPECT_EQ(volumes.fogHeight, 10000.0f);
    // With volumes the fog pass runs the shading that visits them.
    const Kiv::Gpu::Shader* fogShader = nullptr;
    bool inFog = false;
    for (const Kiv::Gpu::Command& c : recorded.Commands())
    {
        if (c.type == CommandType::BeginEvent)
        {
            // Each opening annotation sets this anew, so it stays true until the next section
            // begins and not merely until this one closes.
            inFog = std::string_view(static_cast<const char*>(c.data), c.a) == "Volumetric Fog";
        }
        // Tone mapping and anti-aliasing set their pixel shaders inside the same section, after
        // the fog. Taking the first one alone keeps them from replacing it.
        if (inFog && fogShader == nullptr && c.type == CommandType::SetShader &&
            c.stage == static_cast<std::uint8_t>(Kiv::Gpu::ShaderStage::Pixel))
        {
            fogShader = static_cast<const Kiv::Gpu::Shader*>(c.object);
        }
    }
    EXPECT_EQ(fogShader, graphics.GetPipelineState(BuiltInPipeline::VolumetricFog).pixelShader.get());
}

TEST_F(RenderQueues, ConstantBufferServices)
{
    // The table of start-up, by slot.
    const std::pair<std::uint8_t, std::uint64_t> sizes[] = {
        {0, 512}, {1, 144}, {2, 8192}, {3, 128}, {4, 1040}, {5, 16},   {6, 16}, {7, 16},
        {8, 16},  {9, 528}, {10, 32},  {11, 16}, {12, 112}, {13, 656}, {14, 16}};
    for (const auto& [slot, size] : sizes)
    {
        const GpuBuffer* buffer = graphics.GetConstantBuffer(slot);
        // The slot is a uint8_t, which a stream would print as a character, hence the int.
        ASSERT_NE(buffer, nullptr) << int(slot);
        EXPECT_EQ(buffer->byteSize, size) << int(slot);
    }
    EXPECT_EQ(graphics.GetConstantBuffer(0)->name, "Frame Buffer");
    EXPECT_EQ(graphics.GetConstantBuffer(11)->name, "HealthAndManaBuffer");
    // A slot that has a buffer keeps it; sizes above 64 KiB are refused.
    const GpuBuffer* frame = graphics.GetConstantBuffer(0);
    // Creating a buffer in a taken slot reports success but changes nothing: same object, still
    // 512 bytes and not 64.
    EXPECT_TRUE(graphics.CreateConstantBuffer(0, "Other", 64));
    EXPECT_EQ(graphics.GetConstantBuffer(0), frame);
    EXPECT_EQ(frame->byteSize, 512u);
    // The limit is inclusive: 65537 bytes are refused and the slot stays empty, while 65536 are
    // accepted. Slots 40 to 42 lie outside the start-up table, so these calls don't touch the
    // renderer's own buffers.
    EXPECT_FALSE(graphics.CreateConstantBuffer(40, "Huge", 65537));
    EXPECT_EQ(graphics.GetConstantBuffer(40), nullptr);
    EXPECT_TRUE(graphics.CreateConstantBuffer(41, "Largest", 65536));

    // Uploads: a slot without a buffer binds nothing; one too small for the data binds nothing either.
    GraphicsCommandList commands;
    ASSERT_TRUE(graphics.InitCommandList("Services", commands));
    // As large as the biggest upload below, so that even the refused one passes a valid source.
    const std::uint8_t bytes[1040] = {};
    // Slot 42 has no buffer, slot 5 has 16 bytes for 1040 of data, and slot 4 has exactly 1040.
    // Just the last succeeds, so an exact fit is enough.
    EXPECT_FALSE(graphics.UpdateConstantBuffer(commands, 42, bytes, 16, 3, 32));
    EXPECT_FALSE(graphics.UpdateConstantBuffer(commands, 5, bytes, 1040, 5, 32));
    EXPECT_TRUE(graphics.UpdateConstantBuffer(commands, 4, bytes, 1040, 4, 32));
    commands.Finish();
    std::size_t binds = 0;
    for (const Kiv::Gpu::Command& c : commands.GetRecorded()->Commands())
    {
        // Counted from the recording, since a return value of false wouldn't show a bind that was
        // made anyway.
        binds += c.type == CommandType::SetConstantBuffers ? 1 : 0;
    }
    EXPECT_EQ(binds, 1u);
    // Equal addresses mean that both spellings reach the same shader object: the lookup ignores
    // case.
    EXPECT_EQ(&graphics.GetShader("DEFERRED_PS"), &graphics.GetShader("deferred_ps"));
}

TEST_F(RenderQueues, TheDefaultMaterialFileSetsUpADeferredMaterial)
{
    // Held by a shared pointer from the start, because the material list at the end of the test
    // needs one.
    auto loaded = std::make_shared<Material>();
    Material& material = *loaded;
    ASSERT_TRUE(graphics.LoadMaterial(ResolveAssetPath("Materials/M_Default.json").string(), material));
    EXPECT_EQ(material.GetName(), "M_Default");
    EXPECT_EQ(material.description.domain, 1);
    EXPECT_EQ(material.pipelineState.name, "M_Default");
    for (const std::size_t slot : {0u, 1u, 2u, 3u})
    {
        EXPECT_NE(material.textures[slot], nullptr) << slot;
    }
    float tint[4] = {};
    // The parameter is found by name and read at its byte offset in the material's buffer, so the
    // test doesn't depend on the layout. The copy takes the four floats of the colour.
    std::memcpy(tint, material.materialBuffer.data() + material.FindParameter("Tint")->offset, sizeof(tint));
    EXPECT_EQ(std::vector<float>(tint, tint + 4), (std::vector<float>{0.7f, 0.7f, 0.68f, 1}));
    // Its domain sends it to the deferred queue.
    const std::vector<std::shared_ptr<Material>> list = {loaded};
    Build({Entry(&list, At(0, 0, 5))});
    ASSERT_EQ(graphics.GetDeferredQueue().size(), 1u);
    EXPECT_EQ(graphics.GetDeferredQueue()[0].material, loaded.get());
}

TEST_F(RenderQueues, TheAmbientOcclusionKernelIsTheSameOnEveryRun)
{
    // Computed apart from the engine from the standard generator's default sequence (mt19937, seed 5489).
    const PostProcessRecord& record = graphics.GetPostProcessRecord();
    struct Expected
    {
        std::size_t index;
        float x, y, z;
    };
    // The first two samples and the last one, so that both ends of the sequence are pinned.
    const Expected expected[] = {
        {0, 0.0476066f, -0.0551395f, 0.0685072f},
        {1, 0.0484750f, -0.0539742f, 0.0700965f},
        {31, -0.0277427f, 0.3265294f, 0.8859643f},
    };
    for (const Expected& e : expected)
    {
        const CommonUtilities::Vector4<float>& v = record.kernel[e.index];
        EXPECT_NEAR(v.x, e.x, 1e-6f) << e.index;
        EXPECT_NEAR(v.y, e.y, 1e-6f) << e.index;
        EXPECT_NEAR(v.z, e.z, 1e-6f) << e.index;
        EXPECT_EQ(v.w, 0.0f) << e.index;
    }
    for (std::size_t i = 0; i < record.kernel.size(); ++i)
    {
        const float t = static_cast<float>(i) / 32.0f;
        // The length grows with the square of the index: 0.1 at 0, 0.325 at 16 and 0.1 + 0.9 *
        // 0.96875^2 = 0.94463 at 31. Samples therefore crowd near the origin, and the last one
        // stays short of 1.
        EXPECT_NEAR(record.kernel[i].Length(), 0.1f + 0.9f * t * t, 1e-5f) << i;
        // No sample points below the surface: the kernel is a hemisphere around positive z.
        EXPECT_GE(record.kernel[i].z, 0.0f) << i;
    }
    EXPECT_NEAR(record.kernel[31].Length(), 0.94463f, 1e-5f);
    EXPECT_EQ(record.kernelSize, 32u);
    EXPECT_EQ(record.reserved, 0u);
}

TEST_F(RenderQueues, ThePlayerTrailLaysAPointAfterAJumpOfMoreThanAHundredUnits)
{
    RenderList empty;
    // The trail goes on from where the frames before this test left it (the renderer is one per process,
    // and its other tests draw frames too): the steps are measured from its newest point.
    const CommonUtilities::Vector4<float> start = graphics.GetPlayerTrail()[0];
    const auto from = [&start](float x, float y, float z)
    { return CommonUtilities::Vector4<float>(start.x + x, start.y + y, start.z + z, 1.0f); };
    struct Step
    {
        CommonUtilities::Vector4<float> player;
        CommonUtilities::Vector4<float> newest;
        CommonUtilities::Vector4<float> second;
    };
    // The steps build on one another and must keep their order. The third is about 52 units from
    // the second player position but 101 from the newest point, so it lays a point only because
    // the distance is measured from the trail. The point it replaces moves to index 1.
    const Step steps[] = {
        {from(150, 0, 0), from(150, 0, 0), start},
        {from(160, 0, 50), from(150, 0, 0), start},  // 51 units: no new point
        {from(150, 0, 101), from(150, 0, 101), from(150, 0, 0)},
    };
    for (const Step& step : steps)
    {
        GraphicsCommandList commands;
        ASSERT_TRUE(graphics.InitCommandList("Trail", commands));
        graphics.RenderFrame(commands, Matrix4x4<float>(), Matrix4x4<float>(), Matrix4x4<float>(), empty,
                             step.player, 0.0f);
        EXPECT_EQ(graphics.GetPlayerTrail()[0], step.newest);
        EXPECT_EQ(graphics.GetPlayerTrail()[1], step.second);
    }
}

TEST(RendererStartUp, AMissingBuiltInShaderEndsStartUpNamingItsFile)
{
    // In a fresh process: the compiled-shader folder is resolved once per process, and this start-up has
    // a copy of the staged shaders without "FXAA_PS" as its asset root.
    ASSERT_TRUE(RenderTest::UseStagedAssets());
    // Taken before the child process points the asset root at its own folder, since the files are
    // copied from here.
    const std::filesystem::path staged = EngineAssetRoot / "Shaders";
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // re-executes the binary: no inherited state
    // The child reports through its exit code: 0 when start-up throws the expected message and
    // then succeeds with the shader restored, 1 when it didn't throw, 2 for another message, 3
    // when the second start fails. The process id in the folder name keeps parallel runs apart.
    // Ending with _Exit runs no destructors of static objects, so the renderer is shut down and
    // the folder removed by hand first.
    EXPECT_EXIT(
        {
            namespace fs = std::filesystem;
            const fs::path root =
                fs::temp_directory_path() / ("kiv_missing_shader_" + std::to_string(getpid()));
            fs::create_directories(root / "Shaders");
            for (const fs::directory_entry& entry : fs::directory_iterator(staged))
            {
                // Takes the compiled shaders and leaves out one, so the folder differs from a
                // working one by a single file.
                if (entry.path().extension() == ".cso" && entry.path().stem() != "FXAA_PS")
                {
                    fs::copy_file(entry.path(), root / "Shaders" / entry.path().filename());
                }
            }
            EngineAssetRoot = root;
            GraphicsEngine& graphics = GraphicsEngine::GetInstance();
            int code = 1;  // started without the shader
            try
            {
                graphics.InitializeHeadless(Kiv::Gpu::BackendKind::Null, 64, 64, false);
            }
            catch (const std::out_of_range& error)
            {
                // The whole text is compared, since the point is that the message names the
                // missing file.
                code = std::strcmp(error.what(),
                                   "built-in shader \"Shaders/FXAA_PS.cso\" is missing or was "
                                   "refused; the renderer cannot start without it") == 0
                           ? 0
                           : 2;
            }
            // With the shader back the same folder starts the renderer: it was the only one missing.
            fs::copy_file(staged / "FXAA_PS.cso", root / "Shaders" / "FXAA_PS.cso");
            if (code == 0 && !graphics.InitializeHeadless(Kiv::Gpu::BackendKind::Null, 64, 64, false))
            {
                code = 3;
            }
            graphics.Shutdown();
            fs::remove_all(root);
            std::_Exit(code);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
