/*
 * Builds effect components from in-memory group records and checks their groups after
 * construction, after repeated clock updates and while copying a followed matrix. Each test gets
 * its records from Group, hands them to the fixture's Make, then reads or alters group state
 * through FindGroup. The fixture puts a MeshLibrary holding a cube into the global ServiceRegistry
 * before each test, since meshes are looked up there by name, and clears the registry afterwards.
 */
#include "engine/world/components/MeshVFXComponent.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets/MeshLibrary.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/Mesh.h"
#include "engine/world/Actor.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/level/ComponentRecords.h"

namespace
{
// Each mesh name becomes its own record with the same content path and material, so meshes within
// a group differ only by name. Without names the group has no meshes, which is enough for the
// clock tests.
VFXGroupRecord Group(const char* name, float total, float scale, bool looping, bool active,
                     std::vector<const char*> meshes = {})
{
    VFXGroupRecord group;
    group.name = name;
    group.totalTime = total;
    group.timeScale = scale;
    group.looping = looping;
    group.activeByDefault = active;
    for (const char* mesh : meshes)
    {
        auto record = std::make_shared<MeshComponentRecord>();
        record->kind = VisualEffectKind;
        record->mesh = mesh;
        record->contentPath = "/Engine/BasicShapes/Cube";
        record->materials = {"Materials/M_Glow.json"};
        group.meshes.push_back(record);
    }
    return group;
}

class MeshVFX : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kiv::ServiceRegistry::Clear();
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::MeshLibrary>());
        Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>()->CreateCube();
    }
    void TearDown() override { Kiv::ServiceRegistry::Clear(); }

    MeshVFXComponent* Make(std::vector<VFXGroupRecord> groupRecords)
    {
        VFXComponentRecord record;
        record.kind = VisualEffectKind;
        record.groups = std::move(groupRecords);
        return actor.AddComponent<MeshVFXComponent>(record);
    }

    // Holds the components that Make returns as plain pointers, so those pointers are good only
    // while the fixture lives.
    Actor actor;
};

TEST_F(MeshVFX, GroupsTakeTheirRecordsAndResolvedMeshes)
{
    // Three records but two distinct names. The last Glow has 3.0 s, is inactive and holds one
    // cube, so each value checked below differs from the first Glow's 2.0 s, active state and two
    // cubes that resolve.
    MeshVFXComponent* effect = Make({Group("Glow", 2.0f, 1.0f, true, true, {"Cube", "Missing", "Cube"}),
                                     Group("Burst", 0.5f, 2.0f, false, false, {"Cube"}),
                                     Group("Glow", 3.0f, 1.0f, false, false, {"Cube"})});
    ASSERT_EQ(effect->GetGroups().size(), 2u);
    // The later group of the same name replaced the first, timing and meshes.
    const MeshVFXGroupState* glow = effect->FindGroup("Glow");
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->totalTime, 3.0f);
    EXPECT_FALSE(glow->playing);
    ASSERT_EQ(glow->meshes.size(), 1u);
    const MeshVFXGroupState* burst = effect->FindGroup("Burst");
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->timeScale, 2.0f);
    EXPECT_EQ(burst->progress, 0.0f);
    EXPECT_FALSE(burst->follow);
    EXPECT_EQ(burst->transform, CommonUtilities::Matrix4x4<float>());
    // A mesh state: the library's cube, its material (the default for a name that loads nothing) and one
    // key per submesh as a mesh component makes it.
    const MeshVFXMeshState& cube = burst->meshes[0];
    // Compares pointers: the state has to share the library's mesh, not hold an equal copy.
    EXPECT_EQ(cube.mesh, Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>()->GetMesh("Cube"));
    EXPECT_EQ(cube.materials.size(), 1u);
    ASSERT_EQ(cube.renderKeys.size(), cube.mesh->submeshes.size());
    EXPECT_EQ(cube.renderKeys[0], MeshComponent::RenderKey(cube.mesh.get(), 0, "Materials/M_Glow.json"));

    // Missing meshes are skipped: two of the first record's three would have stayed.
    MeshVFXComponent* first = Make({Group("Glow", 2.0f, 1.0f, true, true, {"Cube", "Missing", "Cube"})});
    EXPECT_EQ(first->FindGroup("Glow")->meshes.size(), 2u);

    // A record of another kind builds nothing.
    VFXComponentRecord other;
    other.kind = StaticMeshKind;
    other.groups = {Group("Glow", 1.0f, 1.0f, true, true)};
    // The record does carry an active group, so an empty result can only come from its kind.
    EXPECT_TRUE(actor.AddComponent<MeshVFXComponent>(other)->GetGroups().empty());
}

TEST_F(MeshVFX, ClocksStopWrapOrFinishAtOnce)
{
    MeshVFXComponent* effect =
        Make({Group("Once", 2.0f, 0.5f, false, true), Group("Loop", 1.0f, 1.0f, true, true),
              Group("Empty", 0.0f, 1.0f, false, true), Group("EmptyLoop", 0.0f, 1.0f, true, true),
              Group("Backwards", 2.0f, -1.0f, false, true), Group("Idle", 1.0f, 1.0f, false, false)});
    // For Once, 39 steps of 0.1 s at scale 0.5 give 1.95 s of its 2.0 s, hence the progress of
    // 0.975 expected below.
    for (int i = 0; i < 39; ++i)
    {
        effect->Update(0.1f);  // 3.9 s
    }
    const MeshVFXGroupState& once = *effect->FindGroup("Once");
    EXPECT_TRUE(once.playing);
    EXPECT_NEAR(once.progress, 0.975f, 1e-4f);
    // Adds 0.2 * 0.5 = 0.1 s. The sum of 2.05 s passes the end, so the time must be held at
    // exactly 2.0 s and the group must stop.
    effect->Update(0.2f);
    EXPECT_FALSE(once.playing);
    EXPECT_EQ(once.time, 2.0f);
    EXPECT_EQ(once.progress, 1.0f);

    const MeshVFXGroupState& loop = *effect->FindGroup("Loop");
    EXPECT_TRUE(loop.playing);
    EXPECT_NEAR(loop.time, 0.1f, 1e-3f);  // 4.1 s wrapped at each second

    // A group of no length has finished at once; nothing divides by its zero length.
    for (const char* name : {"Empty", "EmptyLoop"})
    {
        const MeshVFXGroupState& empty = *effect->FindGroup(name);
        EXPECT_EQ(empty.progress, 1.0f) << name;
        EXPECT_FALSE(std::isnan(empty.time)) << name;
    }
    // Only the group that does not loop is required to have stopped; the playing flag of EmptyLoop
    // is left open.
    EXPECT_FALSE(effect->FindGroup("Empty")->playing);

    EXPECT_EQ(effect->FindGroup("Backwards")->time, 0.0f);  // kept within 0 .. total time
    EXPECT_EQ(effect->FindGroup("Idle")->time, 0.0f);
}

TEST_F(MeshVFX, FollowingGroupsCopyTheirSourceUntilItIsGone)
{
    MeshVFXComponent* effect = Make({Group("Trail", 1.0f, 1.0f, true, true)});
    MeshVFXGroupState& trail = *effect->FindGroup("Trail");
    CommonUtilities::Matrix4x4<float> source;
    source.SetPosition({1, 2, 3});
    trail.follow = true;
    // A plain pointer to a local matrix, which therefore has to outlive each Update made while the
    // pointer is set.
    trail.followSource = &source;
    effect->Update(0.1f);
    EXPECT_EQ(trail.transform, source);
    // The follow flag is still true here. The next Update has to clear it by itself and keep the
    // last copied transform.
    trail.followSource = nullptr;
    effect->Update(0.1f);
    EXPECT_FALSE(trail.follow);
    EXPECT_EQ(trail.transform.GetPosition(), (CommonUtilities::Vector3<float>{1, 2, 3}));
}
}  // namespace
