/*
 * Checks how collectibles are numbered, held by enemies and chests, released, counted and hidden
 * again on a later visit. The tests build small scenes, run the manager's set-up steps on them and
 * read back ids, tables and raised events. Ids follow the order of the scene's tag list, so a
 * level built the same way twice gets the same numbers, and that is how the manager recognises
 * what was taken although the actors are new. The steps that create held collectibles must
 * therefore run before numbering, and numbering before the collected state is applied.
 */
#include "game/progress/CollectibleManager.h"

#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include <cmath>
#include <limits>
#include <set>
#include <typeinfo>

#include "engine/world/components/MeshComponent.h"
#include "game/gameplay/objects/Collectible.h"
#include "tests/game/progress/ProgressScene.h"

namespace
{
using Kiv::CollectibleManager;

// Each test gets its own fixture and so starts with an empty manager. Within a test NewScene
// replaces the scene but leaves the manager alone, which is how a later visit to a level is played
// out.
class CollectibleManagerTest : public ProgressScene
{
protected:
    Actor& AddCollectible(std::vector<std::string> tags = {"collectible"}, const Vec3& position = {})
    {
        Actor& actor = Add(std::move(tags), position);
        actor.AddComponent<Collectible>();
        // The body gives CollisionOn something to report when a test checks that a taken
        // collectible no longer collides.
        AddSphere(actor);
        return actor;
    }

    // The level set-up steps of a load, in the loader's order.
    void SetUpLevel(const std::string& level)
    {
        // Both creation steps add actors to the tag list that registration numbers, enemies' drops
        // ahead of chests' contents. The collected state is looked up by id, so applying it before
        // registration would compare the default id 0.
        manager.CreateEnemyCollectibles();
        manager.CreateChestCollectibles();
        manager.RegisterLevelCollectibles(level, scene.get());
        manager.ApplyCollectedState(level, scene.get());
        manager.HideEmptiedChests(level, scene.get());
    }

    // Needs an actor with a Collectible; the first test checks its actor without one through
    // GetComponent instead.
    static std::uint16_t Id(Actor& actor) { return actor.GetComponent<Collectible>()->id; }

    // Destroyed before the scene, which belongs to the base class, so the actors in its tables
    // outlive it.
    CollectibleManager manager;
};

TEST_F(CollectibleManagerTest, IdsFollowTheTagListAndTheGlideUnlockTakes999)
{
    struct Case
    {
        const char* name;
        bool unlockAlsoCollectible;
        bool alreadyUnlocked;
        // The entry for B is a filler that no check reads; it keeps the indexes in placement
        // order.
        std::vector<std::uint16_t> ids;  // placed A, B (no component), C, then the unlock
        // Counts A and C alone: the unlock is left out even when it stands in the collectible
        // list.
        int total;
    };
    const std::vector<Case> cases = {
        {"separate unlock", false, false, {0, 0, 1, 999}, 2},
        // The unlock takes a number in the list first, which 999 then replaces: C skips it.
        {"unlock in the list", true, false, {0, 0, 2, 999}, 2},
        {"unlock taken earlier", false, true, {0, 0, 1, 999}, 2},
    };
    for (const Case& c : cases)
    {
        NewScene();
        // Without this the total stored for lv02 by the previous case would be kept. It also
        // clears glideUnlocked, so the case's value has to be set afterwards.
        manager.Reset();
        manager.glideUnlocked = c.alreadyUnlocked;
        Actor& a = AddCollectible();
        Actor& b = Add({"collectible"});  // no component: no number, not counted
        Actor* unlock = nullptr;
        if (c.unlockAlsoCollectible)
        {
            // Added between A and C, because its place in the list decides which number it uses
            // up: A gets 0, the unlock 1 and C 2.
            unlock = &AddCollectible({"collectible", "glideunlock"});
        }
        Actor& cc = AddCollectible();
        if (!c.unlockAlsoCollectible)
        {
            unlock = &AddCollectible({"glideunlock"});
        }
        Actor& secondUnlock = AddCollectible({"glideunlock"});
        // Numbering hands out only 0 to 2 and 999 here, so a 7 that survives shows the actor was
        // not touched.
        secondUnlock.GetComponent<Collectible>()->id = 7;

        manager.RegisterLevelCollectibles("lv02", scene.get());

        EXPECT_EQ(Id(a), c.ids[0]) << c.name;
        EXPECT_EQ(b.GetComponent<Collectible>(), nullptr) << c.name;
        EXPECT_EQ(Id(cc), c.ids[2]) << c.name;
        EXPECT_EQ(Id(*unlock), c.ids[3]) << c.name;
        EXPECT_EQ(Id(secondUnlock), 7) << c.name << ": only the first unlock is handled";
        EXPECT_EQ(manager.GetLevelTotal("lv02"), c.total) << c.name;
        // A taken unlock is hidden with its collision off; an untaken one stays.
        EXPECT_EQ(unlock->IsActive(), !c.alreadyUnlocked) << c.name;
        EXPECT_EQ(CollisionOn(*unlock), !c.alreadyUnlocked) << c.name;
        EXPECT_TRUE(secondUnlock.IsActive()) << c.name;
    }
}

TEST_F(CollectibleManagerTest, HeldCollectiblesTakeTheHighestNumbersEnemiesFirst)
{
    AddCollectible();
    // The chest is placed ahead of the enemies and a collectible between them, so numbering by
    // placement in the scene would give another result than the expected one.
    Actor& chest = Add({"chest"});
    Actor& enemyA = Add({"enemy"});
    AddCollectible();
    Actor& enemyB = Add({"enemy"});

    SetUpLevel("lv02");

    // Two placed, three per enemy, five per chest.
    EXPECT_EQ(manager.GetLevelTotal("lv02"), 2 + 3 + 3 + 5);
    ASSERT_EQ(manager.enemyDrops.size(), 2u);
    ASSERT_EQ(manager.chestContents.size(), 1u);
    std::vector<std::uint16_t> held;
    // Holders are visited in the expected order instead of walking the table, whose own order then
    // does not matter. The placed pair has 0 and 1, enemyA 2 to 4, enemyB 5 to 7 and the chest 8
    // to 12.
    for (Actor* holder : {&enemyA, &enemyB})
    {
        for (Actor* actor : manager.enemyDrops.at(holder))
        {
            held.push_back(Id(*actor));
        }
    }
    for (Actor* actor : manager.chestContents.at(&chest))
    {
        held.push_back(Id(*actor));
    }
    EXPECT_EQ(held, (std::vector<std::uint16_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST_F(CollectibleManagerTest, TotalsAreCountedOncePerLevelAndAgainAfterAReset)
{
    AddCollectible();
    AddCollectible();
    manager.RegisterLevelCollectibles("lv02", scene.get());
    EXPECT_EQ(manager.GetLevelTotal("lv02"), 2);

    // The level changed between visits: numbered again, but its total stays the stored one.
    Actor& added = AddCollectible();
    manager.RegisterLevelCollectibles("lv02", scene.get());
    EXPECT_EQ(Id(added), 2);
    EXPECT_EQ(manager.GetLevelTotal("lv02"), 2);
    EXPECT_EQ(manager.GetLevelTotal("lvhub"), 0);

    // The same scene under another name is counted afresh and gives 3, while lv02 keeps its stored
    // 2.
    manager.RegisterLevelCollectibles("lvhub", scene.get());
    EXPECT_EQ(manager.GetLevelTotal("lvhub"), 3) << "levels are counted apart";

    // Forgetting the stored total lets the next registration see the collectible added later, so
    // lv02 now gives 3.
    manager.Reset();
    EXPECT_EQ(manager.GetLevelTotal("lv02"), 0);
    manager.RegisterLevelCollectibles("lv02", scene.get());
    EXPECT_EQ(manager.GetLevelTotal("lv02"), 3);
}

TEST_F(CollectibleManagerTest, HeldActorsAreHiddenParkedTriggerSpheresWithAMesh)
{
    Actor& enemy = Add({"enemy"});
    Actor& chest = Add({"chest"});
    manager.CreateEnemyCollectibles();
    manager.CreateChestCollectibles();

    ASSERT_EQ(manager.enemyDrops.at(&enemy).size(), 3u);
    ASSERT_EQ(manager.chestContents.at(&chest).size(), 5u);
    // A copy, so that adding the chest's contents does not change the manager's own table.
    std::vector<Actor*> held = manager.enemyDrops.at(&enemy);
    held.insert(held.end(), manager.chestContents.at(&chest).begin(), manager.chestContents.at(&chest).end());
    const std::vector<Actor*> listed = scene->GetActorsWithTag("collectible");
    for (Actor* actor : held)
    {
        EXPECT_FALSE(actor->IsActive());
        EXPECT_FALSE(actor->isStatic);
        EXPECT_EQ(actor->archetype, ActorArchetype::StaticMeshActor);
        EXPECT_EQ(actor->GetTags(), std::vector<std::string>{"collectible"});
        EXPECT_TRUE(actor->HasTag("collectible"));
        EXPECT_NE(std::find(listed.begin(), listed.end(), actor), listed.end()) << "in the scene's tag list";
        EXPECT_NE(std::find(scene->GetActors().begin(), scene->GetActors().end(), actor),
                  scene->GetActors().end())
            << "owned by the scene";

        const auto& components = actor->GetComponents();
        // Checked before the indexing below. The exact count also rules out a further component.
        ASSERT_EQ(components.size(), 3u);
        // Compares the exact dynamic type, so a class derived from the expected one would fail
        // too. The position in the list is part of the check.
        EXPECT_EQ(typeid(*components[0]), typeid(Collectible));
        EXPECT_EQ(typeid(*components[1]), typeid(RigidBodyComponent));
        EXPECT_EQ(typeid(*components[2]), typeid(MeshComponent));
        EXPECT_EQ(actor->GetComponent<MeshComponent>(), components[2].get());

        const Kiv::RigidActor* body = actor->GetComponent<RigidBodyComponent>()->GetBody();
        ASSERT_NE(body, nullptr);
        EXPECT_TRUE(body->IsTrigger());
        // The cast gives null for any other shape, which the fatal check stops before the radius
        // is read.
        const auto* sphere = dynamic_cast<const btSphereShape*>(&body->GetShape());
        ASSERT_NE(sphere, nullptr);
        EXPECT_FLOAT_EQ(sphere->getRadius(), 30.0f);
        // Taken from the physics body, since that is what could still touch the player while the
        // actor is hidden.
        const Vec3 parked = BodyPosition(*actor);
        EXPECT_FLOAT_EQ(parked.x, 10000.0f);
        EXPECT_FLOAT_EQ(parked.y, 10000.0f);
        EXPECT_FLOAT_EQ(parked.z, 10000.0f);
    }

    // Every load builds the tables afresh: a holder of an earlier scene is forgotten.
    NewScene();
    Actor& nextEnemy = Add({"enemy"});
    manager.CreateEnemyCollectibles();
    manager.CreateChestCollectibles();
    // One entry and not two shows that the earlier enemy was dropped from the table.
    EXPECT_EQ(manager.enemyDrops.size(), 1u);
    EXPECT_TRUE(manager.enemyDrops.contains(&nextEnemy));
    // The new scene has no chest, so creation has to empty the table even when it finds nothing to
    // add.
    EXPECT_TRUE(manager.chestContents.empty());
}

TEST_F(CollectibleManagerTest, ReleasesPlaceTheHeldOnARingAndHappenOnce)
{
    struct Case
    {
        const char* tag;
        std::size_t held;
    };
    for (const Case& c : {Case{"chest", 5}, Case{"enemy", 3}})
    {
        NewScene();
        const Vec3 centre(100.0f, 20.0f, -50.0f);
        Actor& holder = Add({c.tag}, centre);
        manager.CreateEnemyCollectibles();
        manager.CreateChestCollectibles();
        // A reference, so the later lookup of the holder sees what the release did to the table.
        auto& table = c.held == 5 ? manager.chestContents : manager.enemyDrops;
        // Copied because the release removes the holder's entry, and the list with it.
        const std::vector<Actor*> held = table.at(&holder);
        ASSERT_EQ(held.size(), c.held);
        // No ids were given out in this test, so the release has to go by this flag.
        held[1]->GetComponent<Collectible>()->collected = true;  // taken on an earlier visit

        if (c.held == 5)
        {
            manager.ReleaseChestCollectibles(&holder);
        }
        else
        {
            manager.ReleaseEnemyCollectibles(&holder);
        }

        for (std::size_t i = 0; i < held.size(); ++i)
        {
            Actor& actor = *held[i];
            const auto& collectible = *actor.GetComponent<Collectible>();
            if (i == 1)
            {
                EXPECT_FALSE(actor.IsActive()) << c.tag;
                EXPECT_FALSE(collectible.dropping) << c.tag;
                EXPECT_FLOAT_EQ(BodyPosition(actor).y, 10000.0f) << c.tag;
                continue;
            }
            // The ring is divided by every held collectible, the taken one included.
            const float angle = static_cast<float>(i) * 6.2831855f / static_cast<float>(c.held);
            // For the chest, index 0 has angle 0 and lands at (150, 71, -50). For the enemy, index
            // 2 has two thirds of a turn and lands near (75, 71, -93.3).
            const Vec3 expected(100.0f + std::cos(angle) * 50.0f, 20.0f + 1.0f + 50.0f,
                                -50.0f + std::sin(angle) * 50.0f);
            // The actor, its body and the stored origin of the drop must agree on the place.
            for (const Vec3& p : {actor.transform.GetPosition(), BodyPosition(actor), collectible.dropOrigin})
            {
                EXPECT_NEAR(p.x, expected.x, 1e-3f) << c.tag << " " << i;
                EXPECT_NEAR(p.y, expected.y, 1e-3f) << c.tag << " " << i;
                EXPECT_NEAR(p.z, expected.z, 1e-3f) << c.tag << " " << i;
            }
            EXPECT_FLOAT_EQ(collectible.dropYaw, angle) << c.tag << " " << i;
            EXPECT_TRUE(actor.IsActive()) << c.tag << " " << i;
            EXPECT_TRUE(collectible.dropping) << c.tag << " " << i;
            EXPECT_TRUE(collectible.launchPending) << c.tag << " " << i;
        }
        EXPECT_FALSE(table.contains(&holder)) << c.tag;

        // A second break or defeat releases nothing.
        held[0]->SetActive(false);
        // The marks left by the first release are cleared by hand, so a second release would show
        // by setting them again. Calling both functions also covers a holder of the wrong kind.
        held[0]->GetComponent<Collectible>()->launchPending = false;
        manager.ReleaseChestCollectibles(&holder);
        manager.ReleaseEnemyCollectibles(&holder);
        EXPECT_FALSE(held[0]->IsActive()) << c.tag;
        EXPECT_FALSE(held[0]->GetComponent<Collectible>()->launchPending) << c.tag;
    }
}

TEST_F(CollectibleManagerTest, PickupsCountOnceAndRaiseTheCountThenTheProgress)
{
    // Half of 8 is 4, so each counted pickup adds a quarter to the progress.
    manager.collectibleTotal = 8;
    manager.AddCollected("lv02", 3);
    manager.AddCollected("lv02", 3);  // the same one again
    manager.AddCollected("lvhub", 0);
    manager.AddCollected("lv02", 999);  // the glide unlock: no count, no event
    manager.AddCollected("lv02", 5);
    // Five calls give three pairs of events, as the repeat and the unlock raise none. The
    // collected value is the level's own count, hence 1 again for lvhub, while the progress runs
    // over the whole game.
    EXPECT_EQ(raised, (std::vector<Raised>{{"collected", 1},
                                           {"collectibleProgress", 0.25f},
                                           {"collected", 1},
                                           {"collectibleProgress", 0.5f},
                                           // The level's scrap: the unlock taken before is none.
                                           {"collected", 2},
                                           {"collectibleProgress", 0.75f}}));
    // The sets hold four entries over both levels; the unlock is not part of the total.
    EXPECT_EQ(manager.collectedTotal, 3);
    EXPECT_TRUE(manager.glideUnlocked);
    EXPECT_EQ(manager.GetCollectedCount("lv02"), 3u) << "the set keeps the unlock";
    EXPECT_EQ(manager.GetCollectedCount("lvhub"), 1u);
    EXPECT_EQ(manager.GetCollectedCount("lv03"), 0u);
    EXPECT_EQ(manager.GetCollectedScrapCount("lv02"), 2u);
    EXPECT_EQ(manager.GetCollectedScrapCount("lvhub"), 1u);
    EXPECT_EQ(manager.GetCollectedScrapCount("lv03"), 0u);
}

TEST_F(CollectibleManagerTest, IdsBeyondTheSetAreIgnored)
{
    // The first id past 999, one further up and the largest the type can hold.
    for (const std::uint16_t id : {std::uint16_t{1000}, std::uint16_t{4096}, std::uint16_t{65535}})
    {
        manager.AddCollected("lv02", id);
    }
    EXPECT_TRUE(raised.empty());
    EXPECT_EQ(manager.collectedTotal, 0);
    EXPECT_EQ(manager.GetCollectedCount("lv02"), 0u);
    EXPECT_FALSE(manager.glideUnlocked);

    // A level collectible numbered beyond the set (more than 999 in one level) is never hidden on reload.
    manager.AddCollected("lv02", 0);
    Actor& far = AddCollectible();
    manager.ApplyCollectedState("lv02", scene.get());  // numbered 0 by default: hidden
    EXPECT_FALSE(far.IsActive());
    Actor& beyond = AddCollectible();
    // Set by hand, as numbering would reach 1000 only with the 1001st collectible of a level.
    beyond.GetComponent<Collectible>()->id = 1000;
    manager.ApplyCollectedState("lv02", scene.get());
    EXPECT_TRUE(beyond.IsActive());
}

TEST_F(CollectibleManagerTest, ProgressIsTakenOverHalfTheGameTotal)
{
    struct Case
    {
        std::uint16_t gameTotal;
        int taken;
        float progress;
    };
    // With 100 in the game 50 are needed, so 25 give 0.5 and 80 are capped at 1. With 101 the half
    // is 50.5 and 50 give about 0.990; halving in integers would wrongly reach 1.
    const std::vector<Case> cases = {
        {100, 50, 1.0f},
        {100, 25, 0.5f},
        {100, 80, 1.0f},
        {101, 50, 50.0f / 50.5f},
        // No game total: full once anything is taken, empty before (never a division by zero).
        {0, 1, 1.0f},
        {0, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        manager.Reset();
        // Must follow Reset, which sets the game total to 0.
        manager.collectibleTotal = c.gameTotal;
        // Reset raises a progress event of its own, which does not belong to the case.
        raised.clear();
        for (int i = 0; i < c.taken; ++i)
        {
            manager.AddCollected("lv02", static_cast<std::uint16_t>(i));
        }
        // Needed for the case with nothing taken: no pickup computes the progress there, and Reset
        // leaves the value of the case before it.
        manager.UpdateProgress();
        EXPECT_FLOAT_EQ(manager.progress, c.progress) << c.gameTotal << " " << c.taken;
        EXPECT_TRUE(std::isfinite(manager.progress));
        // With nothing taken only the stored value is checked, and no event is assumed to be there
        // to read.
        if (c.taken > 0)
        {
            EXPECT_EQ(raised.back(), (Raised{"collectibleProgress", c.progress})) << c.gameTotal;
        }
    }
}

TEST_F(CollectibleManagerTest, ASecondVisitHidesWhatWasTakenAndTheEmptiedChest)
{
    // A level with two placed collectibles, a chest and an enemy, loaded, partly taken, then loaded again.
    const auto build = [this]
    {
        // The manager is not reset here, so what the first visit took is still known when
        // SetUpLevel runs again.
        NewScene();
        AddCollectible({"collectible"}, {0, 0, 0});
        AddCollectible({"collectible"}, {100, 0, 0});
        Actor& chest = Add({"chest"}, {0, 0, 300});
        AddSphere(chest);
        Add({"enemy"}, {300, 0, 0});
        Add({"chest"}, {-300, 0, 0});
        SetUpLevel("lv02");
        return scene->GetActorsWithTag("collectible");
    };
    std::vector<Actor*> first = build();
    // The two placed have ids 0 and 1, the enemy's drops 2 to 4 and the contents of the two chests
    // 5 to 14.
    ASSERT_EQ(first.size(), 2u + 3u + 5u + 5u);
    Actor* chest = scene->GetActorsWithTag("chest")[0];
    manager.AddCollected("lv02", Id(*first[1]));
    for (Actor* held : manager.chestContents.at(chest))
    {
        manager.AddCollected("lv02", Id(*held));  // every collectible of the first chest
    }
    // Kept as a number because the second visit has new actors; it is the last of the enemy's
    // three, id 4.
    const std::uint16_t enemyTaken = Id(*manager.enemyDrops.begin()->second[2]);
    manager.AddCollected("lv02", enemyTaken);

    const std::vector<Actor*> second = build();
    ASSERT_EQ(second.size(), first.size());
    EXPECT_EQ(manager.GetLevelTotal("lv02"), 15);
    // One placed, one enemy drop and the five of the first chest make the seven expected ids, read
    // from the rebuilt scene.
    std::set<std::uint16_t> taken{Id(*second[1]), enemyTaken};
    for (Actor* held : manager.chestContents.at(scene->GetActorsWithTag("chest")[0]))
    {
        taken.insert(Id(*held));
    }
    ASSERT_EQ(taken.size(), 7u);
    for (std::size_t i = 0; i < second.size(); ++i)
    {
        Actor& actor = *second[i];
        const bool wasTaken = taken.contains(Id(actor));
        const bool placed = i < 2;
        EXPECT_EQ(actor.GetComponent<Collectible>()->collected, wasTaken) << i;
        // Held collectibles are hidden whether taken or not, so activity tells only about the two
        // placed ones. For the held ones the collision check below makes the difference: it stays
        // on while they wait to be released.
        EXPECT_EQ(actor.IsActive(), placed && !wasTaken) << i;
        EXPECT_EQ(CollisionOn(actor), !wasTaken) << i;
    }
    Actor& emptied = *scene->GetActorsWithTag("chest")[0];
    Actor& full = *scene->GetActorsWithTag("chest")[1];
    EXPECT_FALSE(emptied.IsActive());
    EXPECT_FALSE(CollisionOn(emptied));
    EXPECT_TRUE(full.IsActive());
    EXPECT_FALSE(manager.AreChestCollectiblesTaken(&full));
}

TEST_F(CollectibleManagerTest, AChestWithSomeLeftStaysAndReleasesOnlyThose)
{
    const auto build = [this]
    {
        NewScene();
        Add({"chest"}, {0, 0, 0});
        SetUpLevel("lv02");
        // Returns a copy of the list, which stays usable after the release has removed the chest's
        // entry.
        return manager.chestContents.at(scene->GetActorsWithTag("chest")[0]);
    };
    std::vector<Actor*> held = build();
    // All but the third of the five.
    for (std::size_t i : {0u, 1u, 3u, 4u})
    {
        manager.AddCollected("lv02", Id(*held[i]));
    }
    // The list is fetched again because the release concerns the actors of the rebuilt scene, not
    // those of the first visit.
    held = build();
    Actor& chest = *scene->GetActorsWithTag("chest")[0];
    EXPECT_TRUE(chest.IsActive());
    manager.ReleaseChestCollectibles(&chest);
    for (std::size_t i = 0; i < held.size(); ++i)
    {
        EXPECT_EQ(held[i]->IsActive(), i == 2) << i;
    }
    // Still the place of the third of five on the ring.
    EXPECT_FLOAT_EQ(held[2]->GetComponent<Collectible>()->dropYaw, 2.0f * 6.2831855f / 5.0f);
}

TEST_F(CollectibleManagerTest, ResetForgetsEverythingAndReportsNoProgress)
{
    Add({"chest"});
    // This and the next calls give each table, total and flag checked below something to lose;
    // otherwise an empty result would prove nothing.
    manager.CreateChestCollectibles();
    manager.collectibleTotal = 10;
    manager.AddCollected("lv02", 0);
    manager.AddCollected("lv02", 999);
    manager.RegisterLevelCollectibles("lv02", scene.get());
    // Drops the events of the pickup, so the comparison sees those of Reset alone.
    raised.clear();

    manager.Reset();

    EXPECT_EQ(raised, (std::vector<Raised>{{"collectibleProgress", 0.0f}}));
    EXPECT_EQ(manager.collectibleTotal, 0);
    EXPECT_EQ(manager.collectedTotal, 0);
    EXPECT_FALSE(manager.glideUnlocked);
    EXPECT_TRUE(manager.collectedSets.empty());
    EXPECT_TRUE(manager.levelTotals.empty());
    EXPECT_TRUE(manager.countedLevels.empty());
    EXPECT_TRUE(manager.chestContents.empty());
    // One pickup over half of 10 is 0.2, the unlock not counting. The event reports 0 while the
    // field still holds the old value.
    EXPECT_FLOAT_EQ(manager.progress, 0.2f) << "kept until the next computation";
}
}  // namespace
