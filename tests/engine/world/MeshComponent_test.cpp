#include "engine/world/components/MeshComponent.h"

#include <gtest/gtest.h>

#include "engine/world/Actor.h"

namespace
{
using CommonUtilities::Vector3;

void ExpectBox(const BoxBounds& box, const Vector3<float>& min, const Vector3<float>& max)
{
    EXPECT_NEAR(box.min.x, min.x, 1e-4f);
    EXPECT_NEAR(box.min.y, min.y, 1e-4f);
    EXPECT_NEAR(box.min.z, min.z, 1e-4f);
    EXPECT_NEAR(box.max.x, max.x, 1e-4f);
    EXPECT_NEAR(box.max.y, max.y, 1e-4f);
    EXPECT_NEAR(box.max.z, max.z, 1e-4f);
}
}  // namespace

TEST(MeshComponent, WorldBoundsFollowPositionButNotRotationAlone)
{
    Actor actor;
    MeshComponent mesh(&actor, nullptr, BoxBounds{{-1, -2, -3}, {1, 2, 3}});
    actor.transform = CommonUtilities::Matrix4x4<float>::CreateScale({2, 2, 2});
    actor.transform.SetPosition({10, 0, 0});
    ExpectBox(mesh.GetWorldBounds(), {8, -4, -6}, {12, 4, 6});
    EXPECT_EQ(mesh.GetBoundsSize(), (Vector3<float>{4, 8, 12}));
    EXPECT_EQ(mesh.GetBoundsCenter(), (Vector3<float>{10, 0, 0}));

    // A quarter turn about y in place keeps the old box.
    auto turned = CommonUtilities::Matrix4x4<float>::CreateRotationAroundY(1.5707964f);
    turned.SetPosition({10, 0, 0});
    actor.transform = turned;
    ExpectBox(mesh.GetWorldBounds(), {8, -4, -6}, {12, 4, 6});

    // A move below the threshold keeps it too; a larger one recomputes with the rotation.
    turned.SetPosition({10.00005f, 0, 0});
    actor.transform = turned;
    ExpectBox(mesh.GetWorldBounds(), {8, -4, -6}, {12, 4, 6});
    turned.SetPosition({20, 0, 0});
    actor.transform = turned;
    ExpectBox(mesh.GetWorldBounds(), {17, -2, -1}, {23, 2, 1});
}

TEST(MeshComponent, WithoutAMeshTheBoxStaysEmpty)
{
    Actor actor;
    auto* mesh = actor.AddComponent<MeshComponent>();
    actor.transform.SetPosition({5, 5, 5});
    ExpectBox(mesh->GetWorldBounds(), {0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(mesh->GetMesh(), nullptr);
    mesh->SetMaterial(0, nullptr);
    EXPECT_TRUE(mesh->GetMaterials().empty());
}
