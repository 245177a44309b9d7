/*
 * Loads the level "lv02" with a fixed random seed, lists the places the player can restart at and
 * puts the player and camera there. Both ways of placing the player end in the overload that takes
 * a transform, which moves the actor, then its controller, then the camera. Headings are atan2(x,
 * z) throughout, so 0 looks along +z and pi/2 along +x.
 */
#include "tests/game/gameplay/ai/ActionLevelWorld.h"

#include <cmath>

#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "game/gameplay/ai/AIRandom.h"
#include "game/gameplay/camera/CameraOrbitComponent.h"
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"

namespace EnemyFightTest
{
namespace
{
// A rescue leaves the player this far in front of the pod and this far above its foot, facing it.
constexpr float InFrontOfThePod = 1150.0f;
constexpr float AboveThePod = 200.0f;

// Rows of a transform at the point looking along the flat direction (unit length, y 0).
CommonUtilities::Matrix4x4<float> Facing(const GameTest::GameplayFixture::Vec3& point,
                                         const GameTest::GameplayFixture::Vec3& d)
{
    // Row 0 is the x axis, row 2 the forward axis and row 3 the position. Direction (1, 0, 0)
    // gives the x axis (0, 0, -1); a direction that is not of unit length would scale both axes.
    CommonUtilities::Matrix4x4<float> m;
    m.SetRow(0, {d.z, 0.0f, -d.x, 0.0f});
    m.SetRow(1, {0.0f, 1.0f, 0.0f, 0.0f});
    m.SetRow(2, {d.x, 0.0f, d.z, 0.0f});
    m.SetRow(3, {point.x, point.y, point.z, 1.0f});
    return m;
}
}  // namespace

ActionLevelWorld::ActionLevelWorld()
{
    // Seeded before the level loads, so that a draw made during loading also comes from the fixed
    // stream.
    AIRandom::UseFixedSeed(5);
    LoadLevel("lv02");
}

ActionLevelWorld::~ActionLevelWorld()
{
    // The generator is shared by the process, so without this later tests would go on drawing from
    // the fixed stream.
    AIRandom::UseRandomDevice();
}

std::vector<RestartPoint> ActionLevelWorld::RestartPoints() const
{
    std::vector<RestartPoint> points;
    for (const Actor* start : scene->GetActorsWithTag("levelstart"))
    {
        points.push_back({"the level's start", start->transform});
    }
    int checkpoint = 0;
    for (const Actor* trigger : scene->GetActorsWithTag("checkpoint"))
    {
        points.push_back({"checkpoint " + std::to_string(++checkpoint), trigger->transform});
    }
    int pod = 0;
    for (const Actor* actor : scene->GetActorsWithTag("crewmatepod"))
    {
        const Vec3 p = actor->transform.GetPosition();
        const Vec3 forward = actor->transform.GetForward().GetNormalized();
        // A pod at the origin facing +z gives (0, 200, 1150), and the negated forward makes the
        // player look back along -z.
        const Vec3 place = p + forward * InFrontOfThePod + Vec3{0.0f, AboveThePod, 0.0f};
        points.push_back({"in front of pod " + std::to_string(++pod), Facing(place, forward * -1.0f)});
    }
    return points;
}

std::vector<Actor*> ActionLevelWorld::Attackers() const
{
    return scene->GetActorsWithTag("attackingenemy");
}

void ActionLevelWorld::PlacePlayer(const Mat& transform)
{
    player->transform = transform;
    controller->SetFootPosition(transform.GetPosition());
    const Vec3 forward = transform.GetForward();
    TurnCamera(std::atan2(forward.x, forward.z));
}

void ActionLevelWorld::PlacePlayer(const Vec3& foot, float heading)
{
    PlacePlayer(Facing(foot, {std::sin(heading), 0.0f, std::cos(heading)}));
}

void ActionLevelWorld::TurnCamera(float heading)
{
    // A heading of exactly 0 makes the orbit take its angles from the camera's transform again.
    camera->GetComponent<CameraOrbitComponent>()->SetYaw(heading == 0.0f ? 1e-6f : heading);
}

float ActionLevelWorld::CameraHeading() const
{
    const Vec3 forward = camera->transform.GetForward();
    return std::atan2(forward.x, forward.z);
}

float ActionLevelWorld::FlatDistance(const Vec3& a, const Vec3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

float ActionLevelWorld::Heading(const Vec3& from, const Vec3& to)
{
    return std::atan2(to.x - from.x, to.z - from.z);
}

GameTest::GameplayFixture::Vec3 ActionLevelWorld::Position(const Actor& actor)
{
    return actor.transform.GetPosition();
}
}  // namespace EnemyFightTest
