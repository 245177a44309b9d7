// The sample levels' edges, played with the real player (the game's bindings, its tuning files, the glide
// unlocked) on the ground and triggers of the staged level files in a real physics world: falls off the
// highest ground of each level, the gap of the action level crossed by a glide from anywhere along its edge
// and on foot over its bridges and back up, and the hub's ledge climbed by each of its ramps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/AssetRoots.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/world/Actor.h"
#include "engine/world/IntersectsFrustum.h"
#include "engine/world/Scene.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/level/ComponentRecords.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/level/LevelManager.h"
#include "engine/world/physics/QueryHit.h"
#include "engine/world/physics/RaycastQuery.h"
#include "engine/world/physics/SceneQueryFilter.h"
#include "game/Game.h"
#include "game/gameplay/camera/CameraOrbitComponent.h"
#include "game/gameplay/objects/DeathzoneComponent.h"
#include "game/gameplay/objects/ShipComponent.h"
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"
#include "game/gameplay/player/PlayerAbility.h"
#include "game/gameplay/player/PlayerAbilityComponent.h"
#include "game/gameplay/player/PlayerMovementComponent.h"
#include "game/gameplay/player/PlayerStateComponent.h"
#include "game/progress/CheckpointManager.h"
#include "tests/game/gameplay/GameplayFixture.h"

namespace
{
using GameTest::GameplayFixture;
using Vec3 = GameplayFixture::Vec3;

// The actors of a level that make its ground and its triggers are spawned; what moves, fights, talks or
// leaves the level is not.
const std::set<std::string> EdgeTestLeftOut = {
    "player", "enemy",    "crewmatepod", "crewmate",    "chest",           "collectible",
    "ship",   "platform", "mover",       "glideunlock", "leveltransition", "shipuitrigger"};

// How the player leaves the ground it runs on.
enum class Way
{
    WalkOff,           // runs over the edge and falls
    WalkOffThenGlide,  // runs over the edge and glides once the glide may start (see walkOffGlideDelay)
    JumpThenGlide,     // jumps at the edge and glides from the top of the jump: the farthest a fall goes
    DoubleTap,         // jumps at the edge and glides at once (the key pressed twice in quick succession)
    Walk,              // runs on, whatever comes
    // Jump at the edge, glide from the top of the jump, and after the run's glide time turn back: by a charge
    // toward the camera turned round (the charge faces the player that way at once and ends the glide, a
    // second press of the jump key glides on that way), or with the side key alone held until the glide heads
    // back.
    TurnBackByCharge,
    TurnBackBySideKey,
};

const char* WayName(Way way)
{
    switch (way)
    {
        case Way::WalkOff:
            return "walking off";
        case Way::WalkOffThenGlide:
            return "walking off, then gliding";
        case Way::JumpThenGlide:
            return "jumping, then gliding from the top of the jump";
        case Way::DoubleTap:
            return "jumping and gliding at once";
        case Way::Walk:
            return "walking";
        case Way::TurnBackByCharge:
            return "gliding out, then back after a charge toward the camera turned round";
        case Way::TurnBackBySideKey:
            return "gliding out, then back turned with a side key";
    }
    return "";
}

struct Outcome
{
    bool respawned = false;
    bool landed = false;              // on ground, after leaving the ground it started on
    bool caught = false;              // a kill volume began the respawn (let off, see LevelEdges::letOff)
    float secondsOverNothing = 0.0f;  // from the last frame with ground under the player to the end
    float highest = -1e9f;            // the highest the foot was during the run
    Vec3 end;                         // the foot at the end (the restart point after a respawn)
};

class LevelEdges : public GameplayFixture
{
protected:
    LevelEdges()
    {
        EXPECT_TRUE(LevelLoader::Get().LoadLevelList());
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::LevelManager>(), true);
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::CheckpointManager>(), true);
    }

    // Spawns the level's solid ground and triggers as the level load does, and the player on the level's
    // start, which is the restart point until a checkpoint is reached; the glide is unlocked.
    void SpawnLevel(const std::string& level)
    {
        Kiv::ServiceRegistry::Get<Kiv::LevelManager>()->SetLevelIndex(
            Kiv::LevelManager::FindLevelIndex(level));
        const std::string path = ResolveAssetPath("Levels/" + level + "/" + level + "_Level.json").string();
        Kiv::CheckpointManager::TransformRecord start;
        for (ActorRecord& record : LevelLoader::Get().LoadLevelFile(path, nullptr))
        {
            if (record.archetype == ActorArchetype::Player)
            {
                start.myMatrix = record.transform;
            }
            const bool leftOut =
                std::any_of(record.tags.begin(), record.tags.end(),
                            [](const auto& tag) { return EdgeTestLeftOut.count(std::string(tag)) != 0; });
            const bool body = std::any_of(record.components.begin(), record.components.end(),
                                          [](const auto& component) {
                                              return component != nullptr && component->kind == PhysXBodyKind;
                                          });
            if (leftOut || !body)
            {
                continue;
            }
            const std::string name = record.name;
            std::vector<ActorRecord> one;
            one.push_back(std::move(record));
            ASSERT_TRUE(LevelLoader::Get().SpawnLevelActors(one, scene, nullptr)) << name;
            spawned[name] = scene->GetActors().back();
        }
        ASSERT_FALSE(scene->GetActorsWithTag("deathzone").empty());
        restart = start.myMatrix.GetPosition();
        auto* checkpoints = Kiv::ServiceRegistry::Get<Kiv::CheckpointManager>();
        checkpoints->BeginLevel(level);
        checkpoints->SetCurrentLevel(level);
        checkpoints->RegisterCheckpoints(level, scene);
        checkpoints->SetCurrentTransform(start);
        SpawnPlayer(restart);
        orbit = camera->GetComponent<CameraOrbitComponent>();
        ASSERT_NE(orbit, nullptr);
        for (PlayerAbility* a : ability->GetAbilities())
        {
            a->SetUnlocked(a->GetKind() == AbilityKind::Glide || a->IsUnlocked());
        }
        Frames(10);
    }

    // Where the named block's model reaches, along the world's axes.
    BoxBounds Bounds(const std::string& name) const
    {
        const auto found = spawned.find(name);
        MeshComponent* mesh = found != spawned.end() ? found->second->GetComponent<MeshComponent>() : nullptr;
        EXPECT_NE(mesh, nullptr) << name;
        return mesh != nullptr ? mesh->GetWorldBounds() : BoxBounds{};
    }

    // Whether a static body is anywhere straight under the player's foot (triggers are not).
    bool GroundUnder(const Vec3& foot) const
    {
        const RaycastQuery ray{foot + Vec3{0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 100000.0f, player, 0};
        QueryHit hit;
        return ray.Raycast(hit, Kiv::QueryFlag::Static);
    }

    // Stands the player at `from` facing the heading with the camera behind it, at full health, then holds
    // the run key (the camera keeps the course) and leaves the ground the given way once it has run
    // `toEdge`; plays until the player lands on other ground (after running past `toEdge`), or, walking,
    // stands where `arrived` says, or the respawn puts it back, or the time is up.
    Outcome Run(const Vec3& from, float headingDegrees, float toEdge, Way way, float maxSeconds,
                const std::function<bool(const Vec3&)>& arrived = {})
    {
        const Vec3 direction = Heading(headingDegrees);
        state->current.health = PlayerStateRecord::FullHealth;
        StandFacing(from, headingDegrees);
        Frames(30);
        EXPECT_TRUE(controller->IsGrounded()) << "standing at the start";

        Outcome outcome;
        const int health = state->current.health;
        Press(SDL_SCANCODE_W);
        int jumpedAt = -1;
        bool glided = false;
        int spaceDown = -1;  // the frame the jump key went down in, while it is held
        int lastOverGround = 0;
        int leftGround = -1;
        int glidedAt = -1;
        int turnedAt = -1;  // the frame the turn back began in
        bool turnedBack = false;
        const bool turnsBack = way == Way::TurnBackByCharge || way == Way::TurnBackBySideKey;
        const int frames = static_cast<int>(maxSeconds / frameLength);
        int frame = 0;
        for (; frame < frames; ++frame)
        {
            Frame(frameLength);
            if (letOff)
            {
                for (Actor* zone : scene->GetActorsWithTag("deathzone"))
                {
                    auto* deathzone = zone->GetComponent<DeathzoneComponent>();
                    outcome.caught = outcome.caught || deathzone->respawning;
                    deathzone->respawning = false;
                    deathzone->respawnTimer = 0.0f;
                }
                orbit->SetFallView(false);
            }
            const Vec3 foot = CapsuleFoot();
            outcome.highest = std::max(outcome.highest, foot.y);
            const Vec3 along = foot - from;
            const float run = along.x * direction.x + along.z * direction.z;
            if (state->current.health < health)
            {
                outcome.respawned = true;
                break;
            }
            if (GroundUnder(foot))
            {
                lastOverGround = frame;
            }
            const bool grounded = controller->IsGrounded();
            if (grounded && leftGround < 0 && run > toEdge + 300.0f && way != Way::Walk)
            {
                outcome.landed = true;  // no edge that way: the ground goes on (down a ramp)
                break;
            }
            if (!grounded && leftGround < 0 && run > toEdge - 100.0f)
            {
                leftGround = frame;
            }
            if (grounded && leftGround >= 0 && way != Way::Walk)
            {
                outcome.landed = true;
                break;
            }
            if (grounded && way == Way::Walk && arrived && arrived(foot))
            {
                outcome.landed = true;
                break;
            }
            if (turnsBack && glided && glidedAt < 0 &&
                state->current.movementState == PlayerMovementState::Gliding)
            {
                glidedAt = frame;
            }
            if (turnsBack && glidedAt >= 0 && !turnedBack &&
                static_cast<float>(frame - glidedAt) * frameLength >= turnAfter)
            {
                if (turnedAt < 0)
                {
                    turnedAt = frame;
                    Release(SDL_SCANCODE_SPACE);
                    if (way == Way::TurnBackByCharge)
                    {
                        orbit->SetYaw((headingDegrees + 180.0f) * std::numbers::pi_v<float> / 180.0f);
                    }
                    else
                    {
                        Release(SDL_SCANCODE_W);  // the side key alone turns the glide fastest
                        Press(SDL_SCANCODE_D);
                    }
                }
                else if (way == Way::TurnBackByCharge && frame == turnedAt + 1)
                {
                    Press(SDL_SCANCODE_LSHIFT);
                }
                else if (way == Way::TurnBackByCharge && frame == turnedAt + 2)
                {
                    Release(SDL_SCANCODE_LSHIFT);
                }
                else if (way == Way::TurnBackByCharge && frame == turnedAt + 3)
                {
                    Press(SDL_SCANCODE_SPACE);
                }
                else if (way == Way::TurnBackByCharge)
                {
                    Release(SDL_SCANCODE_SPACE);
                    turnedBack = true;
                }
                else if (player->transform.GetForward().GetNormalized().Dot(direction) < -0.995f)
                {
                    Release(SDL_SCANCODE_D);
                    Press(SDL_SCANCODE_W);
                    turnedBack = true;
                }
                continue;
            }
            if (glided && spaceDown >= 0 && frame > spaceDown)
            {
                Release(SDL_SCANCODE_SPACE);  // the glide goes on without the key
                spaceDown = -1;
            }
            else if ((way == Way::JumpThenGlide || way == Way::DoubleTap || turnsBack) && jumpedAt < 0 &&
                     run > toEdge - 40.0f)
            {
                Press(SDL_SCANCODE_SPACE);
                spaceDown = jumpedAt = frame;
            }
            else if ((way == Way::JumpThenGlide || turnsBack) && spaceDown >= 0 && !glided &&
                     frame > jumpedAt + 2 && controller->GetVelocity().y <= 0.0f)
            {
                Release(SDL_SCANCODE_SPACE);  // held through the rise: the jump's whole height
                spaceDown = -1;
            }
            else if (way == Way::DoubleTap && spaceDown >= 0 && !glided)
            {
                Release(SDL_SCANCODE_SPACE);
                spaceDown = -1;
            }
            else if ((way == Way::JumpThenGlide || way == Way::DoubleTap || turnsBack) && jumpedAt >= 0 &&
                     spaceDown < 0 && !glided)
            {
                Press(SDL_SCANCODE_SPACE);
                spaceDown = frame;
                glided = true;
            }
            else if (way == Way::WalkOffThenGlide && !glided && leftGround >= 0 &&
                     controller->GetAirTime() >= movement->coyoteTime + walkOffGlideDelay)
            {
                Press(SDL_SCANCODE_SPACE);
                spaceDown = frame;
                glided = true;
            }
        }
        for (const SDL_Scancode key :
             {SDL_SCANCODE_W, SDL_SCANCODE_SPACE, SDL_SCANCODE_D, SDL_SCANCODE_LSHIFT})
        {
            Release(key);
        }
        outcome.secondsOverNothing = static_cast<float>(frame - lastOverGround) * frameLength;
        outcome.end = CapsuleFoot();
        // Whatever the respawn began has ended before the next run.
        for (int settle = 0; settle < 30; ++settle)
        {
            Frame();
        }
        return outcome;
    }

    std::map<std::string, Actor*> spawned;
    Vec3 restart;
    CameraOrbitComponent* orbit = nullptr;
    // How long each frame of a run lasts: the game takes any frame time up to its longest update.
    float frameLength = FrameSeconds;
    // How long a glide goes out before it turns back.
    float turnAfter = 0.0f;
    // Walking off, how long after the coyote jump's window (the time in the air the glide's start waits for)
    // the jump key is pressed to glide; the press takes effect in the next frame.
    float walkOffGlideDelay = 0.05f;
    // Whether a respawn that a kill volume begins is called off at once (the camera let go with it), so that
    // the run plays on as it would without the kill volumes.
    bool letOff = false;
};

// The highest ground of a level, played at one frame length, and how soon after the player has left the
// last ground under it any fall off it ends in the respawn.
struct HighGround
{
    const char* level;
    const char* top;
    float frameLength;
    float within;
};

std::string HighGroundName(const testing::TestParamInfo<HighGround>& info)
{
    return std::string(info.param.level) + info.param.top + "_at_" +
           std::to_string(std::lround(1.0f / info.param.frameLength)) + "fps";
}

// Each level's figure holds the respawn's own take of 2 seconds: 5 seconds for the hub's ledge and lv02's
// meadow and overlook. lv02's lookout stands 8 m above the sand at the level's edge: a glide off it can still
// turn back and land from farther out, and a slanting one takes longer to come down to where it no longer
// can.
constexpr float HubWithin = 5.0f;
constexpr float LookoutWithin = 6.0f;

class FallsFromTheHighestGround : public LevelEdges, public testing::WithParamInterface<HighGround>
{
};

// The farthest and the longest falls there are: from the top of the level's highest ground off each side
// and corner, walking off, walking off and gliding, jumping at the edge and gliding at once, and jumping at
// the edge and gliding from the top of the jump, at 60, 30, 15 frames a second and at the longest frame the
// game updates by (the jump then rises higher and the glide starts farther out). Each ends on ground or in
// the respawn at a restart point, within the level's figure after the player has left the last ground under
// it.
TEST_P(FallsFromTheHighestGround, EndOnGroundOrInTheRespawnWithinSeconds)
{
    const HighGround& high = GetParam();
    frameLength = high.frameLength;
    ASSERT_NO_FATAL_FAILURE(SpawnLevel(high.level));
    const BoxBounds top = Bounds(high.top);
    const Vec3 middle{(top.min.x + top.max.x) * 0.5f, top.max.y, (top.min.z + top.max.z) * 0.5f};
    const Vec3 half = (top.max - top.min) * 0.5f;
    ASSERT_GT(movement->glideVerticalSpeed, 0.0f) << "the glide sinks";
    // Time enough for the fall from the top of the jump to the kill floor at the glide's sink, and the
    // respawn.
    const float longest =
        controller->GetJumpTuning().jumpTimeToPeak +
        (middle.y + 2.0f * controller->GetJumpTuning().jumpHeight + 200.0f) / movement->glideVerticalSpeed +
        2.5f;
    int respawns = 0;
    for (const Way way : {Way::WalkOff, Way::WalkOffThenGlide, Way::DoubleTap, Way::JumpThenGlide})
    {
        for (int i = 0; i < 8; ++i)
        {
            const float heading = 45.0f * static_cast<float>(i);
            const Vec3 d = Heading(heading);
            const float toEdge = std::min(std::abs(d.x) > 1e-3f ? half.x / std::abs(d.x) : 1e9f,
                                          std::abs(d.z) > 1e-3f ? half.z / std::abs(d.z) : 1e9f);
            SCOPED_TRACE(testing::Message() << WayName(way) << " toward " << heading << " degrees");
            const Outcome outcome = Run(middle, heading, toEdge, way, longest + 10.0f);
            EXPECT_TRUE(outcome.landed || outcome.respawned)
                << "still falling at " << outcome.end.x << " " << outcome.end.y << " " << outcome.end.z;
            EXPECT_LE(outcome.secondsOverNothing, high.within);
            if (outcome.respawned)
            {
                ++respawns;
                // The level's start, or the checkpoint passed on the way (the lamp posts' line in the hub).
                const auto* checkpoints = Kiv::ServiceRegistry::Get<Kiv::CheckpointManager>();
                const auto across = [&outcome](const Vec3& point)
                { return std::hypot(outcome.end.x - point.x, outcome.end.z - point.z); };
                EXPECT_LT(std::min({across(restart),
                                    across(checkpoints->GetCheckpointTransform().myMatrix.GetPosition()),
                                    across(checkpoints->GetHubTransform().myMatrix.GetPosition())}),
                          100.0f)
                    << "back at a restart point";
            }
        }
    }
    // The highest ground of each level stands at the level's edge: off that side (and its corners) every way
    // of leaving goes off the level.
    EXPECT_GE(respawns, 6);
}

INSTANTIATE_TEST_SUITE_P(
    SampleLevels, FallsFromTheHighestGround,
    testing::Values(HighGround{"lvhub", "Ledge", GameplayFixture::FrameSeconds, HubWithin},
                    HighGround{"lvhub", "Ledge", 1.0f / 30.0f, HubWithin},
                    HighGround{"lvhub", "Ledge", 1.0f / 15.0f, HubWithin},
                    HighGround{"lvhub", "Ledge", Game::MaxWorldStep, HubWithin},
                    HighGround{"lv02", "Meadow", 1.0f / 30.0f, HubWithin},
                    HighGround{"lv02", "Meadow", Game::MaxWorldStep, HubWithin},
                    HighGround{"lv02", "Overlook", 1.0f / 30.0f, HubWithin},
                    HighGround{"lv02", "Overlook", 1.0f / 15.0f, HubWithin},
                    HighGround{"lv02", "Lookout", GameplayFixture::FrameSeconds, LookoutWithin},
                    HighGround{"lv02", "Lookout", 1.0f / 30.0f, LookoutWithin},
                    HighGround{"lv02", "Lookout", 1.0f / 15.0f, LookoutWithin},
                    HighGround{"lv02", "Lookout", Game::MaxWorldStep, LookoutWithin}),
    HighGroundName);

class GlidesTurnedBack : public LevelEdges, public testing::WithParamInterface<HighGround>
{
};

// A glide off the level's highest ground, from the top of a jump at its edge straight out and slanting,
// turned back after more and more time by a charge toward the camera turned round or with a side key, is
// never caught by a kill volume while it can still land: each respawn a kill volume begins is called off, and
// a glide caught never lands afterwards. The glide times reach from glides that land to glides that are
// caught.
TEST_P(GlidesTurnedBack, AreCaughtOnlyOnceTheyCanNoLongerLand)
{
    const HighGround& high = GetParam();
    frameLength = high.frameLength;
    letOff = true;
    ASSERT_NO_FATAL_FAILURE(SpawnLevel(high.level));
    const BoxBounds top = Bounds(high.top);
    const Vec3 middle{(top.min.x + top.max.x) * 0.5f, top.max.y, (top.min.z + top.max.z) * 0.5f};
    const Vec3 half = (top.max - top.min) * 0.5f;
    // Toward the nearest side of the level's outline from the top's middle, and slanting by 45 degrees.
    const std::vector<float> headings = std::string(high.level) == "lvhub"
                                            ? std::vector<float>{90.0f, 45.0f}
                                            : std::vector<float>{270.0f, 315.0f};
    for (const Way way : {Way::TurnBackByCharge, Way::TurnBackBySideKey})
    {
        int landed = 0;
        int caught = 0;
        for (const float heading : headings)
        {
            const Vec3 d = Heading(heading);
            const float toEdge = std::min(std::abs(d.x) > 1e-3f ? half.x / std::abs(d.x) : 1e9f,
                                          std::abs(d.z) > 1e-3f ? half.z / std::abs(d.z) : 1e9f);
            for (turnAfter = 0.25f; turnAfter < 4.0f; turnAfter += 0.25f)
            {
                SCOPED_TRACE(testing::Message() << WayName(way) << " toward " << heading << " degrees after "
                                                << turnAfter << " s");
                const Outcome outcome = Run(middle, heading, toEdge, way, 12.0f);
                EXPECT_FALSE(outcome.caught && outcome.landed)
                    << "caught, then landed at " << outcome.end.x << " " << outcome.end.y << " "
                    << outcome.end.z;
                landed += outcome.landed && !outcome.caught ? 1 : 0;
                caught += outcome.caught ? 1 : 0;
            }
        }
        EXPECT_GE(landed, 3) << WayName(way);
        EXPECT_GE(caught, 10) << WayName(way);
    }
}

INSTANTIATE_TEST_SUITE_P(SampleLevels, GlidesTurnedBack,
                         testing::Values(HighGround{"lvhub", "Ledge", 1.0f / 30.0f, HubWithin},
                                         HighGround{"lvhub", "Ledge", Game::MaxWorldStep, HubWithin},
                                         HighGround{"lv02", "Lookout", 1.0f / 30.0f, LookoutWithin},
                                         HighGround{"lv02", "Lookout", 1.0f / 15.0f, LookoutWithin}),
                         HighGroundName);

// The ship answers a touch only once the player has been more than its arming distance from it. Every place
// the hub puts the player (its start, the entrance markers, its checkpoints) lies beyond that distance from
// every part of the ship, so that a player put back there after a fall can walk straight up to the ship.
TEST_F(LevelEdges, EveryPlaceTheHubPutsThePlayerLetsTheShipArm)
{
    const std::string path = ResolveAssetPath("Levels/lvhub/lvhub_Level.json").string();
    std::vector<std::pair<std::string, Vec3>> places;
    std::vector<Vec3> ship;
    for (const ActorRecord& record : LevelLoader::Get().LoadLevelFile(path, nullptr))
    {
        const auto tagged = [&record](const char* tag)
        { return std::find(record.tags.begin(), record.tags.end(), tag) != record.tags.end(); };
        if (tagged("ship"))
        {
            ship.push_back(record.transform.GetPosition());
        }
        if (record.archetype == ActorArchetype::Player || tagged("checkpoint") || tagged("hubportal1"))
        {
            places.emplace_back(record.name, record.transform.GetPosition());
        }
    }
    ASSERT_FALSE(ship.empty());
    ASSERT_GE(places.size(), 3u);
    for (const auto& [name, at] : places)
    {
        for (const Vec3& part : ship)
        {
            EXPECT_GT((part - at).Length(), ShipComponent::ArmDistance)
                << name << " at " << at.x << " " << at.y << " " << at.z << ", a part of the ship at "
                << part.x << " " << part.y << " " << part.z;
        }
    }
}

// The routes across the sample levels' edges, walked and glided at 60 frames a second, at 15 and at the
// longest frame the game updates by.
class LevelRoutes : public LevelEdges, public testing::WithParamInterface<float>
{
protected:
    LevelRoutes() { frameLength = GetParam(); }
};

// The action level's gap between the meadow (with the overlook east of it) and the crash site's sand, 3 m
// lower: from anywhere along its edge, a glide started at once with a quick second press of the jump key at
// the edge, or from the top of the jump, comes down on the sand beyond it. Walked off, the glide can start
// only once the coyote jump's window has passed, 2 to 3 m lower: pressed in the first frame it can start, or
// a tenth of a second later, it comes down on the sand's bank below the far edge, and walking on leads up
// onto the sand. (At the longest frame, a tenth of a second, a press a frame late comes when the fall is
// already at the gap's bottom.) Walking off without gliding is a fall into the gap.
TEST_P(LevelRoutes, AGlideFromAnywhereAlongTheGapsEdgeReachesTheSandBeyond)
{
    ASSERT_NO_FATAL_FAILURE(SpawnLevel("lv02"));
    const BoxBounds meadow = Bounds("Meadow");
    const BoxBounds overlook = Bounds("Overlook");
    const BoxBounds sand = Bounds("CrashSite");
    const float edge = meadow.max.z;
    ASSERT_FLOAT_EQ(overlook.max.z, edge);
    ASSERT_FLOAT_EQ(overlook.min.x, meadow.max.x);
    ASSERT_GT(sand.min.z, edge + 100.0f) << "a gap";
    const float high = meadow.max.y;
    const float low = sand.max.y;
    const auto onTheSand = [&sand](const Vec3& foot)
    { return foot.z > sand.min.z + 50.0f && std::abs(foot.y - sand.max.y) < 1.0f; };
    // What stands at the edge (the bridges with their rails, the tower) is not run through.
    const auto inTheWay = [this](float x)
    {
        for (const char* name : {"Crossing", "CrossingRailL", "CrossingRailR", "Bridge", "BridgeRailL",
                                 "BridgeRailR", "Tower", "Fence"})
        {
            const BoxBounds piece = Bounds(name);
            if (x > piece.min.x - 60.0f && x < piece.max.x + 60.0f)
            {
                return true;
            }
        }
        return false;
    };
    struct Leave
    {
        Way way;
        float delay;  // walking off: when the glide is pressed (walkOffGlideDelay)
    };
    std::vector<Leave> leaves = {{Way::DoubleTap, 0.0f},
                                 {Way::JumpThenGlide, 0.0f},
                                 {Way::WalkOffThenGlide, 0.0f},
                                 {Way::WalkOff, 0.0f}};
    if (frameLength < Game::MaxWorldStep * 0.9f)
    {
        leaves.push_back({Way::WalkOffThenGlide, 0.1f});
    }
    int places = 0;
    for (float x = meadow.min.x + 100.0f; x < overlook.max.x - 50.0f; x += 150.0f)
    {
        if (inTheWay(x))
        {
            continue;
        }
        ++places;
        for (const Leave& leave : leaves)
        {
            walkOffGlideDelay = leave.delay;
            SCOPED_TRACE(testing::Message() << WayName(leave.way) << " at x " << x << ", a glide pressed "
                                            << leave.delay << " s after the coyote window");
            const Outcome outcome = Run({x, high, edge - 300.0f}, 0.0f, 300.0f, leave.way, 12.0f);
            if (leave.way == Way::WalkOff)
            {
                EXPECT_TRUE(outcome.respawned) << "into the gap";
                continue;
            }
            EXPECT_FALSE(outcome.respawned);
            EXPECT_TRUE(outcome.landed);
            if (leave.way != Way::WalkOffThenGlide)
            {
                EXPECT_GT(outcome.end.z, sand.min.z);
                EXPECT_NEAR(outcome.end.y, low, 1.0f) << "on the sand";
                continue;
            }
            EXPECT_GT(outcome.end.z, (edge + sand.min.z) * 0.5f) << "across the gap's middle";
            if (outcome.landed && !outcome.respawned)
            {
                const Outcome on = Run(outcome.end, 0.0f, 0.0f, Way::Walk, 2.0f, onTheSand);
                EXPECT_FALSE(on.respawned);
                EXPECT_TRUE(on.landed)
                    << "walked up from " << outcome.end.x << " " << outcome.end.y << " " << outcome.end.z
                    << " to " << on.end.x << " " << on.end.y << " " << on.end.z;
            }
        }
    }
    walkOffGlideDelay = 0.05f;
    EXPECT_GE(places, 15);
}

// Both bridges over the gap: walked straight on, or slanting in so that the walker meets a rail, each
// carries the player over the gap and down its ramp onto the sand; walked back from the sand, its ramp and
// deck lead up onto the high ground again.
TEST_P(LevelRoutes, TheBridgesCarryAWalkerOverTheGapAndTheirRampsLeadBackUp)
{
    ASSERT_NO_FATAL_FAILURE(SpawnLevel("lv02"));
    const float edge = Bounds("Meadow").max.z;
    const float high = Bounds("Meadow").max.y;
    const BoxBounds sand = Bounds("CrashSite");
    const auto onTheSand = [&sand](const Vec3& foot)
    { return foot.z > sand.min.z + 50.0f && std::abs(foot.y - sand.max.y) < 1.0f; };
    const auto onTheHighGround = [edge, high](const Vec3& foot)
    { return foot.z < edge - 50.0f && std::abs(foot.y - high) < 1.0f; };
    // 15 m into the crash site: past the foot of the bridges' ramps.
    const float intoTheSand = sand.min.z + 1500.0f;
    for (const std::string bridge : {"Bridge", "Crossing"})
    {
        const BoxBounds deck = Bounds(bridge);
        const float x = (deck.min.x + deck.max.x) * 0.5f;
        const float across = (deck.max.x - deck.min.x) * 0.5f;
        struct Walk
        {
            float offset;   // across the bridge, from its middle, at the start
            float heading;  // degrees from +z toward +x
        };
        // 3 m before the edge; slanting in, the walker reaches the deck near its middle and meets a rail.
        for (const Walk walk : {Walk{0.0f, 0.0f}, Walk{-0.7f, 30.0f}, Walk{0.7f, -30.0f}})
        {
            SCOPED_TRACE(testing::Message() << "over the bridge at x " << x << ", heading " << walk.heading);
            const Outcome outcome =
                Run({x + walk.offset * across, high, edge - 300.0f}, walk.heading, 0.0f, Way::Walk,
                    (intoTheSand - edge + 300.0f) / movement->runSpeed, onTheSand);
            EXPECT_FALSE(outcome.respawned);
            EXPECT_TRUE(outcome.landed)
                << "on the sand at " << outcome.end.x << " " << outcome.end.y << " " << outcome.end.z;
        }
        for (const float offset : {-0.6f, 0.0f, 0.6f})
        {
            SCOPED_TRACE(testing::Message() << "back up at x " << x + offset * across);
            const Outcome outcome =
                Run({x + offset * across, sand.max.y, intoTheSand}, 180.0f, 0.0f, Way::Walk,
                    (intoTheSand - edge) / movement->runSpeed + 2.0f, onTheHighGround);
            EXPECT_FALSE(outcome.respawned);
            EXPECT_TRUE(outcome.landed)
                << "on the high ground at " << outcome.end.x << " " << outcome.end.y << " " << outcome.end.z;
        }
    }
}

// The hub's ledge, where the glide is picked up, is climbed on foot up the ramp along its whole west side
// and up the one on its south side, anywhere across them.
TEST_P(LevelRoutes, TheHubsLedgeIsClimbedByEachOfItsRamps)
{
    ASSERT_NO_FATAL_FAILURE(SpawnLevel("lvhub"));
    const BoxBounds ledge = Bounds("Ledge");
    const Vec3 middle = (ledge.min + ledge.max) * 0.5f;
    struct Climb
    {
        const char* ramp;
        float heading;  // up the ramp, degrees from +z toward +x
    };
    for (const Climb climb : {Climb{"LedgeRamp", 90.0f}, Climb{"LedgeRampSouth", 0.0f}})
    {
        const BoxBounds ramp = Bounds(climb.ramp);
        const Vec3 up = Heading(climb.heading);
        const Vec3 side{up.z, 0.0f, -up.x};
        const Vec3 centre = (ramp.min + ramp.max) * 0.5f;
        const Vec3 size = ramp.max - ramp.min;
        const float length = std::abs(size.x * up.x + size.z * up.z);
        const float width = std::abs(size.x * side.x + size.z * side.z);
        // 2 m before the ramp's foot, on the floor.
        const Vec3 foot = Vec3{centre.x, 0.0f, centre.z} - up * (length * 0.5f + 200.0f);
        for (const float across : {-0.4f, 0.0f, 0.4f})
        {
            SCOPED_TRACE(testing::Message() << climb.ramp << " at " << across);
            const Vec3 from = foot + side * (across * width);
            const float toLedge = (middle - from).x * up.x + (middle - from).z * up.z;
            const Outcome outcome =
                Run(from, climb.heading, 1e9f, Way::Walk, toLedge / movement->runSpeed + 1.0f);
            EXPECT_FALSE(outcome.respawned);
            EXPECT_NEAR(outcome.end.y, ledge.max.y, 1.0f) << "on the ledge";
        }
    }
}
INSTANTIATE_TEST_SUITE_P(SampleLevels, LevelRoutes,
                         testing::Values(GameplayFixture::FrameSeconds, 1.0f / 30.0f, 1.0f / 15.0f,
                                         Game::MaxWorldStep),
                         [](const testing::TestParamInfo<float>& info)
                         { return "at_" + std::to_string(std::lround(1.0f / info.param)) + "fps"; });
}  // namespace
