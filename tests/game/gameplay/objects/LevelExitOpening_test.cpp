// The sample levels' arches as their level files build them: the pillars, the lintel, the ground under them
// and the exit trigger, spawned by the level spawner into a real physics world with the real player. Wherever
// a player can pass through an opening (between the pillars, from the ground up to under the lintel), the
// exit asks for its level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/assets/AssetRoots.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/events/GameEvents.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/level/LevelManager.h"
#include "engine/world/physics/CapsuleController.h"
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"
#include "game/gameplay/player/PlayerMovementComponent.h"
#include "tests/game/gameplay/GameplayFixture.h"
#include "tests/game/gameplay/objects/LevelObjectsWorld.h"

namespace
{
using GameTest::GameplayFixture;
using LevelObjectsTest::Recorded;
using Vec3 = GameplayFixture::Vec3;

// One arch: the level file, the record names of its pieces and the level its exit leads to.
struct Arch
{
    const char* level;
    const char* ground;
    const char* pillarLeft;
    const char* pillarRight;
    const char* lintel;
    const char* exit;
    const char* target;
};

class LevelExitOpening : public GameplayFixture, public testing::WithParamInterface<Arch>
{
protected:
    LevelExitOpening()
    {
        EXPECT_TRUE(LevelLoader::Get().LoadLevelList());
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::LevelManager>(), true);
    }

    // Spawns the named records of the staged level file one by one, as the level load spawns them, and
    // keeps their actors by record name.
    void SpawnFromLevel(const std::string& level, const std::vector<std::string>& names)
    {
        const std::string path = ResolveAssetPath("Levels/" + level + "/" + level + "_Level.json").string();
        for (ActorRecord& record : LevelLoader::Get().LoadLevelFile(path, nullptr))
        {
            if (std::find(names.begin(), names.end(), record.name) == names.end())
            {
                continue;
            }
            const std::string name = record.name;
            std::vector<ActorRecord> one;
            one.push_back(std::move(record));
            ASSERT_TRUE(LevelLoader::Get().SpawnLevelActors(one, scene, nullptr)) << name;
            spawned[name] = scene->GetActors().back();
        }
        ASSERT_EQ(spawned.size(), names.size()) << path;
    }

    const Actor& Named(const std::string& name) const { return *spawned.at(name); }

    // A block's half extent along x, y and z: the built-in cube is 100 on a side, scaled by the block's rows.
    static float HalfX(const Actor& block) { return block.transform.GetRight().Length() * 50.0f; }
    static float HalfY(const Actor& block) { return block.transform.GetUp().Length() * 50.0f; }
    static float HalfZ(const Actor& block) { return block.transform.GetForward().Length() * 50.0f; }

    // Stands the player at `from` facing the heading (degrees from +z toward +x) with the camera behind it,
    // holds the run key for as long as the distance takes, and returns how many level requests the walk made.
    std::size_t Walk(const Vec3& from, float headingDegrees, float distance)
    {
        StandFacing(from, headingDegrees);
        Frames(30);
        Recorded<GameEvent::RequestBeginLoadLevel> requests;
        Press(SDL_SCANCODE_W);
        Frames(static_cast<int>(distance / movement->runSpeed / FrameSeconds));
        Release(SDL_SCANCODE_W);
        Frames(10);
        end = CapsuleFoot();
        return requests.seen.size();
    }

    std::map<std::string, Actor*> spawned;
    Vec3 end;
};

TEST_P(LevelExitOpening, EveryWayThroughTheArchAsksForItsLevel)
{
    const Arch& arch = GetParam();
    ASSERT_NO_FATAL_FAILURE(
        SpawnFromLevel(arch.level, {arch.ground, arch.pillarLeft, arch.pillarRight, arch.lintel, arch.exit}));
    const Actor& left = Named(arch.pillarLeft);
    const Actor& right = Named(arch.pillarRight);
    const Actor& lintel = Named(arch.lintel);
    const Vec3 middle = lintel.transform.GetPosition();
    const float openingLeft = left.transform.GetPosition().x + HalfX(left);
    const float openingRight = right.transform.GetPosition().x - HalfX(right);
    const float ground = Named(arch.ground).transform.GetPosition().y + HalfY(Named(arch.ground));
    const float underLintel = middle.y - HalfY(lintel);
    ASSERT_LT(openingLeft, openingRight);
    ASSERT_LT(ground, underLintel);

    SpawnPlayer({middle.x, ground, middle.z - 1500.0f});
    const Kiv::CapsuleController& capsule = *controller->GetController();
    const float radius = capsule.GetRadius();
    const float tall = capsule.GetHeight() + 2.0f * radius;
    ASSERT_LT(ground + tall, underLintel) << "the player fits through the arch";
    Frames(5);

    // Feet on the ground, halfway up, and as high as a jump or a glide can carry the player under the
    // lintel; across the opening from pillar to pillar.
    Recorded<GameEvent::RequestBeginLoadLevel> requests;
    const float highest = underLintel - tall - 1.0f;
    const float across = openingRight - openingLeft - 2.0f * (radius + 1.0f);
    for (const float foot : {ground, (ground + highest) * 0.5f, highest})
    {
        for (int i = 0; i <= 4; ++i)
        {
            const float x = openingLeft + radius + 1.0f + across * static_cast<float>(i) / 4.0f;
            SCOPED_TRACE(testing::Message() << "x " << x << ", feet at " << foot);
            controller->SetFootPosition({x, foot, middle.z - 1500.0f});
            Frame();
            const std::size_t before = requests.seen.size();
            controller->SetFootPosition({x, foot, middle.z});
            Frame();
            ASSERT_EQ(requests.seen.size(), before + 1);
            EXPECT_EQ(requests.seen.back().myTargetLevel, Kiv::LevelManager::FindLevelIndex(arch.target));
        }
    }
}

// Walked on the ground by the real player: through the opening (near each pillar and in the middle, both
// ways) the exit asks for its level once; past the arch half a metre in front of the pillars' faces (on
// either side), or beside a pillar's outer side along the way through, it asks for nothing.
TEST_P(LevelExitOpening, OnlyAWalkThroughTheOpeningAsksForTheLevel)
{
    const Arch& arch = GetParam();
    ASSERT_NO_FATAL_FAILURE(
        SpawnFromLevel(arch.level, {arch.ground, arch.pillarLeft, arch.pillarRight, arch.lintel, arch.exit}));
    const Actor& left = Named(arch.pillarLeft);
    const Actor& right = Named(arch.pillarRight);
    const Vec3 middle = Named(arch.lintel).transform.GetPosition();
    const float openingLeft = left.transform.GetPosition().x + HalfX(left);
    const float openingRight = right.transform.GetPosition().x - HalfX(right);
    const float outerLeft = left.transform.GetPosition().x - HalfX(left);
    const float outerRight = right.transform.GetPosition().x + HalfX(right);
    const float depth = HalfZ(left);
    const float ground = Named(arch.ground).transform.GetPosition().y + HalfY(Named(arch.ground));
    ASSERT_NEAR(HalfZ(right), depth, 1.0f);
    ASSERT_NEAR(right.transform.GetPosition().z, left.transform.GetPosition().z, 1.0f);
    const float faces = left.transform.GetPosition().z;
    SpawnPlayer({middle.x, ground, middle.z - 1500.0f});
    const float radius = controller->GetController()->GetRadius();
    // Half a metre between the player's side and the pillar.
    constexpr float Apart = 50.0f;
    constexpr float Out = 300.0f;

    struct Row
    {
        const char* name;
        Vec3 from;
        float heading;
        float distance;
        std::size_t requests;
    };
    const float nearLeft = openingLeft + radius + Apart;
    const float nearRight = openingRight - radius - Apart;
    const Row rows[] = {
        {"through, near the left pillar", {nearLeft, ground, faces - Out}, 0.0f, 2.0f * Out, 1},
        {"through, in the middle", {middle.x, ground, faces - Out}, 0.0f, 2.0f * Out, 1},
        {"through, near the right pillar", {nearRight, ground, faces - Out}, 0.0f, 2.0f * Out, 1},
        {"through, the other way", {middle.x, ground, faces + Out}, 180.0f, 2.0f * Out, 1},
        {"past the front faces",
         {outerLeft - Out, ground, faces - depth - Apart - radius},
         90.0f,
         outerRight - outerLeft + 2.0f * Out,
         0},
        {"past the back faces",
         {outerRight + Out, ground, faces + depth + Apart + radius},
         270.0f,
         outerRight - outerLeft + 2.0f * Out,
         0},
        {"along the left pillar's outer side",
         {outerLeft - Apart - radius, ground, faces - Out},
         0.0f,
         2.0f * Out,
         0},
        {"along the right pillar's outer side",
         {outerRight + Apart + radius, ground, faces + Out},
         180.0f,
         2.0f * Out,
         0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Walk(row.from, row.heading, row.distance), row.requests)
            << "walked to " << end.x << " " << end.y << " " << end.z;
        EXPECT_GT(std::abs(end.z - row.from.z) + std::abs(end.x - row.from.x), row.distance - 100.0f)
            << "the walk went all the way";
    }
}

INSTANTIATE_TEST_SUITE_P(SampleLevels, LevelExitOpening,
                         testing::Values(Arch{"lv02", "CrashSite", "ExitPillarL", "ExitPillarR", "ExitLintel",
                                              "ExitToHub", "lvhub"},
                                         Arch{"lvhub", "Floor", "PortalPillarL", "PortalPillarR",
                                              "PortalLintel", "ExitToLv02", "lv02"}),
                         [](const testing::TestParamInfo<Arch>& info)
                         { return std::string(info.param.level); });
}  // namespace
