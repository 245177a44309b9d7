/*
 * Checks the octree from single-node containment up to culling through a scene. Boxes are given as
 * a centre and a full size and inserted into a node, which keeps them itself until a fifth arrives
 * and then hands those that fit to eight children. The tests read the public objects, children and
 * depth fields to see where boxes ended up. The culling tests then pass a box-shaped frustum to
 * the tree and compare the returned actors, so they depend on both the placement rules and the
 * frustum test.
 */
#include "engine/world/Octree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "FrustumFixtures.h"
#include "engine/world/Actor.h"
#include "engine/world/IntersectsFrustum.h"
#include "engine/world/Scene.h"

namespace
{
using CommonUtilities::Vector3;

// Size is the full edge length: centre 45 with size 10 reaches 50. A null actor is enough for
// tests that insert straight into a node and look only at geometry.
std::shared_ptr<GridObject3D> Object(Actor* actor, Vector3<float> center, Vector3<float> size)
{
    return std::make_shared<GridObject3D>(GridObject3D{actor, center, size});
}
}  // namespace

TEST(Octree, ContainmentIsStrictOnEveryAxis)
{
    struct Case
    {
        const char* name;
        Vector3<float> center;
        Vector3<float> size;
        bool taken;
    };
    // Node box: [-50, 50] on every axis.
    const Case cases[] = {
        {"inside", {0, 0, 0}, {10, 10, 10}, true},
        {"touches max x", {45, 0, 0}, {10, 10, 10}, false},
        {"touches min y", {0, -45, 0}, {10, 10, 10}, false},
        {"touches max z", {0, 0, 45}, {10, 10, 10}, false},
        {"just inside", {44.99f, 0, 0}, {10, 10, 10}, true},
        {"larger than node", {0, 0, 0}, {101, 1, 1}, false},
    };
    for (const Case& c : cases)
    {
        // A new node for each case keeps the count at 0 or 1, so no earlier insert can fill the
        // node and split it.
        Node node({0, 0, 0}, {100, 100, 100}, 0);
        EXPECT_EQ(node.Insert(Object(nullptr, c.center, c.size)), c.taken) << c.name;
        // A refused box must leave nothing behind, so the count is checked along with the return
        // value.
        EXPECT_EQ(node.objects.size(), c.taken ? 1u : 0u) << c.name;
    }
}

TEST(Octree, FifthObjectSplitsTheRootAndMisfitsStay)
{
    Node root({0, 0, 0}, {100, 100, 100}, 0);
    // Two fit the (+,+,+) child, two straddle the centre planes.
    ASSERT_TRUE(root.Insert(Object(nullptr, {25, 25, 25}, {2, 2, 2})));
    ASSERT_TRUE(root.Insert(Object(nullptr, {0, 0, 0}, {2, 2, 2})));
    ASSERT_TRUE(root.Insert(Object(nullptr, {-25, -25, -25}, {2, 2, 2})));
    ASSERT_TRUE(root.Insert(Object(nullptr, {0, 20, 20}, {2, 2, 2})));
    EXPECT_TRUE(root.children.empty());
    EXPECT_EQ(root.objects.size(), 4u);

    // The fifth insert triggers the split and redistributes the earlier four as well. The boxes at
    // 25, -25 and (-25, 25, -25) go to children 7, 0 and 2, while the two centred on x = 0 would
    // cross a child border and remain in the root.
    ASSERT_TRUE(root.Insert(Object(nullptr, {-25, 25, -25}, {2, 2, 2})));
    ASSERT_EQ(root.children.size(), 8u);
    // The straddling objects stay, in their order.
    ASSERT_EQ(root.objects.size(), 2u);
    EXPECT_EQ(root.objects[0]->center, (Vector3<float>{0, 0, 0}));
    EXPECT_EQ(root.objects[1]->center, (Vector3<float>{0, 20, 20}));
    // Child i: bit 0 +x, bit 1 +y, bit 2 +z; half the size, a quarter off the centre.
    EXPECT_EQ(root.children[7]->center, (Vector3<float>{25, 25, 25}));
    EXPECT_EQ(root.children[7]->size, (Vector3<float>{50, 50, 50}));
    EXPECT_EQ(root.children[7]->depth, 1);
    EXPECT_EQ(root.children[1]->center, (Vector3<float>{25, -25, -25}));
    EXPECT_EQ(root.children[2]->center, (Vector3<float>{-25, 25, -25}));
    EXPECT_EQ(root.children[4]->center, (Vector3<float>{-25, -25, 25}));
    EXPECT_EQ(root.children[7]->objects.size(), 1u);
    EXPECT_EQ(root.children[0]->objects.size(), 1u);
    EXPECT_EQ(root.children[2]->objects.size(), 1u);
}

TEST(Octree, NodesAtMaximumDepthNeverSplit)
{
    Node deep({0, 0, 0}, {100, 100, 100}, Node::MaxDepth);
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_TRUE(deep.Insert(Object(nullptr, {static_cast<float>(i) - 10.0f, 0, 0}, {1, 1, 1})));
    }
    EXPECT_TRUE(deep.children.empty());
    EXPECT_EQ(deep.objects.size(), 20u);

    // Many tiny objects in one corner of a root stop splitting at depth 4.
    Node root({0, 0, 0}, {160, 160, 160}, 0);
    // Node widths along this corner run 160, 80, 40, 20, 10. The depth 4 node spans 70 to 80 on
    // each axis, and its own upper child would span 75 to 80 and still hold every box, so it is
    // the depth limit that stops the splitting, not a misfit.
    for (int i = 0; i < 40; ++i)
    {
        root.Insert(
            Object(nullptr, {76.0f + 0.01f * static_cast<float>(i), 76, 76}, {0.001f, 0.001f, 0.001f}));
    }
    const Node* node = &root;
    int depth = 0;
    while (!node->children.empty())
    {
        // Child 7 is the upper half on all three axes, where coordinates of 76 and above lie at
        // every level.
        node = node->children[7].get();
        ++depth;
    }
    EXPECT_EQ(depth, 4);
    EXPECT_EQ(node->depth, 4);
    EXPECT_EQ(node->objects.size(), 40u);
}

TEST(Octree, SceneRootKeepsObjectsThatFitNowhere)
{
    Scene scene;
    // The scene takes the size first and the centre second, the reverse of the Node constructor.
    scene.BuildOctree({100, 100, 100}, {0, 0, 0});
    Actor outside;
    // The root box ends at 50, so Node::Insert alone would refuse this one; the scene must still
    // keep it. The null actor below is dropped, which leaves a count of one.
    scene.AddToOctree(&outside, {500, 0, 0}, {10, 10, 10});
    scene.AddToOctree(nullptr, {0, 0, 0}, {1, 1, 1});
    ASSERT_EQ(scene.GetOctree()->GetRoot().objects.size(), 1u);
    EXPECT_EQ(scene.GetOctree()->GetRoot().objects[0]->actor, &outside);
}

TEST(Octree, FrustumTestKeepsCrossingBoxesAndCullsBoxesBehindOnePlane)
{
    const auto frustum = BoxFrustum(-100, 100);
    struct Case
    {
        const char* name;
        // Minimum and maximum corners here, not centre and size.
        BoxBounds box;
        bool inside;
    };
    // One plane with the whole box behind it is enough to reject. Touching counts as inside: a box
    // starting at x = 100 is kept, one starting at 101 is not.
    const Case cases[] = {
        {"inside", {{-10, -10, -10}, {10, 10, 10}}, true},
        {"crosses +x plane", {{90, 0, 0}, {110, 10, 10}}, true},
        {"touches +x plane", {{100, 0, 0}, {120, 10, 10}}, true},
        {"encloses frustum", {{-500, -500, -500}, {500, 500, 500}}, true},
        {"behind +x plane only", {{101, -10, -10}, {120, 10, 10}}, false},
        {"behind -z, crossing x and y", {{-500, -500, -300}, {500, 500, -101}}, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IntersectsFrustum(frustum, c.box), c.inside) << c.name;
    }
}

TEST(Octree, CullingAGridKeepsEveryVisibleBoxAndNoFarOne)
{
    // A 20 x 20 x 20 grid of unit boxes every 10 units over [-100, 100); the frustum spans [-30, 30].
    Scene scene;
    scene.BuildOctree({400, 400, 400}, {0, 0, 0});
    std::vector<std::unique_ptr<Actor>> actors;
    std::set<const Actor*> visible;
    std::set<const Actor*> far;
    for (int x = 0; x < 20; ++x)
    {
        for (int y = 0; y < 20; ++y)
        {
            for (int z = 0; z < 20; ++z)
            {
                const Vector3<float> center{-95.0f + 10.0f * x, -95.0f + 10.0f * y, -95.0f + 10.0f * z};
                // Each actor has its own allocation, so the pointers held by the tree and the sets
                // stay valid while the vector grows.
                actors.push_back(std::make_unique<Actor>());
                scene.AddToOctree(actors.back().get(), center, {1, 1, 1});
                const float reach = std::max({std::abs(center.x), std::abs(center.y), std::abs(center.z)});
                // Centres up to 25 from the origin qualify (25 + 0.5 <= 30). Those from 35 to 75
                // go in neither set, because culling may keep or drop them depending on their
                // node.
                if (reach + 0.5f <= 30.0f)
                {
                    visible.insert(actors.back().get());
                }
                else if (reach - 0.5f > 30.0f + 50.0f)
                {
                    // Farther than the largest node holding an object (50 wide) can reach.
                    far.insert(actors.back().get());
                }
            }
        }
    }
    const std::vector<Actor*> culled = scene.GetOctree()->GetCulledActors(BoxFrustum(-30, 30));
    const std::set<const Actor*> kept(culled.begin(), culled.end());
    EXPECT_EQ(kept.size(), culled.size()) << "each actor was stored once";
    for (const Actor* actor : visible)
    {
        EXPECT_TRUE(kept.contains(actor));
    }
    for (const Actor* actor : far)
    {
        EXPECT_FALSE(kept.contains(actor));
    }
    EXPECT_FALSE(far.empty());
    // Nodes 50 wide that meet the frustum reach out to 50, so keeping all their boxes gives 10 x
    // 10 x 10 = 1000 of 8000, below the limit of 2000.
    EXPECT_LT(culled.size(), actors.size() / 4);
}

TEST(Octree, CulledActorsComeDepthFirstOwnObjectsFirst)
{
    Octree octree({100, 100, 100}, {0, 0, 0});
    Actor a, b, c, d, e;
    Node& root = octree.GetRoot();
    root.Insert(Object(&a, {25, 25, 25}, {2, 2, 2}));
    root.Insert(Object(&b, {-25, -25, -25}, {2, 2, 2}));
    root.Insert(Object(&c, {0, 0, 0}, {2, 2, 2}));
    root.Insert(Object(&d, {-20, -20, -20}, {2, 2, 2}));
    // Fifth insert, so the root splits: c stays on the centre planes, b, d and e share child 0,
    // and a goes to child 7.
    root.Insert(Object(&e, {-25, -25, -25}, {2, 2, 2}));
    // The frustum encloses the whole tree, so nothing is culled and only the visiting order shows.
    // Actor a was inserted first but comes last, since child 7 is visited after child 0.
    const auto culled = octree.GetCulledActors(BoxFrustum(-1000, 1000));
    EXPECT_EQ(culled, (std::vector<Actor*>{&c, &b, &d, &e, &a}));
}
