#include "game/gameplay/objects/ShipComponent.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Logging.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/GameEvents.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshVertex.h"
#include "engine/world/Actor.h"
#include "engine/world/CollisionInfo.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/components/CameraComponent.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/components/RigidBodyComponent.h"
#include "game/gameplay/LookAtMatrix.h"
#include "game/gameplay/camera/CameraKeyframe.h"
#include "game/gameplay/dialogue/DialogueController.h"
#include "game/gameplay/dialogue/DialogueTable.h"
#include "game/progress/CollectibleManager.h"
#include "game/progress/CrewmateManager.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;
using Mat = CommonUtilities::Matrix4x4<float>;

const std::string ShipTag = "ship";
const std::string PlayerTag = "player";

const std::vector<Actor*>* ShipActors()
{
    const auto* provider = Kiv::ServiceRegistry::Get<Kiv::SceneProvider>();
    return provider != nullptr && provider->scene != nullptr ? provider->scene->FindTagList(ShipTag)
                                                             : nullptr;
}

// What actors draw, gathered over their meshes' vertices in the world (a model's own bounds always hold its
// origin, which for a ship piece is the point the mended ship turns about, metres above the wreck it draws;
// an actor that draws nothing counts by its position): their box, and how they spread across the ground.
class DrawnShape
{
public:
    void Add(Actor& actor)
    {
        const auto* mesh = actor.GetComponent<MeshComponent>();
        if (mesh == nullptr || mesh->GetMesh() == nullptr || mesh->GetMesh()->vertices.empty())
        {
            Add(actor.transform.GetPosition());
            return;
        }
        for (const MeshVertex& vertex : mesh->GetMesh()->vertices)
        {
            Add(actor.transform.TransformPoint({vertex.position[0], vertex.position[1], vertex.position[2]}));
        }
    }

    bool Empty() const { return count == 0; }
    Vec3 Middle() const { return (lowest + highest) * 0.5f; }
    // Half the box's diagonal.
    float HalfSize() const { return 0.5f * (highest - lowest).Length(); }
    const std::vector<Vec3>& Points() const { return points; }

    // The way across the ground along which the points spread least: square to the way a hull lies along.
    Vec3 Across() const
    {
        const double n = static_cast<double>(count);
        const double xx = sumXX / n - (sumX / n) * (sumX / n);
        const double zz = sumZZ / n - (sumZ / n) * (sumZ / n);
        const double xz = sumXZ / n - (sumX / n) * (sumZ / n);
        // The principal axis of the spread (the eigenvector of the larger eigenvalue) lies at this angle.
        const double along = 0.5 * std::atan2(2.0 * xz, xx - zz);
        return {static_cast<float>(-std::sin(along)), 0.0f, static_cast<float>(std::cos(along))};
    }

private:
    void Add(const Vec3& p)
    {
        points.push_back(p);
        lowest =
            count == 0 ? p : Vec3{std::min(lowest.x, p.x), std::min(lowest.y, p.y), std::min(lowest.z, p.z)};
        highest = count == 0
                      ? p
                      : Vec3{std::max(highest.x, p.x), std::max(highest.y, p.y), std::max(highest.z, p.z)};
        ++count;
        sumX += p.x;
        sumZ += p.z;
        sumXX += static_cast<double>(p.x) * p.x;
        sumXZ += static_cast<double>(p.x) * p.z;
        sumZZ += static_cast<double>(p.z) * p.z;
    }

    std::vector<Vec3> points;
    Vec3 lowest;
    Vec3 highest;
    std::size_t count = 0;
    double sumX = 0.0;
    double sumZ = 0.0;
    double sumXX = 0.0;
    double sumXZ = 0.0;
    double sumZZ = 0.0;
};

bool HasStaticBody(Actor& actor)
{
    const auto* body = actor.GetComponent<RigidBodyComponent>();
    return body != nullptr && body->GetActorType() == PhysXActorType::Static;
}

// What the ship's pieces that stand still (have a static body) draw: its hull, wings and engines.
DrawnShape HullShape()
{
    DrawnShape hull;
    if (const std::vector<Actor*>* ships = ShipActors())
    {
        for (Actor* ship : *ships)
        {
            if (HasStaticBody(*ship))
            {
                hull.Add(*ship);
            }
        }
    }
    return hull;
}

// The camera's pose while the ship speaks: broadside, from the side the camera is on, FramingElevation up,
// and no further out than it takes for everything the ship draws to stand in the picture above the
// dialogue's panel, with a rim to spare, its middle a little above the picture's middle (the panel takes
// the lower part). Seen end on, a hull close enough to fill the picture would leave its wings out of it.
class Framing
{
public:
    // The picture's half width and half height at unit depth, as the camera's projection has them.
    Framing(const DrawnShape& hull, float tanHalfWidth, float tanHalfHeight)
        : hull(hull), tanHalfWidth(tanHalfWidth), tanHalfHeight(tanHalfHeight)
    {
    }

    Mat PoseFrom(const Vec3& eye) const
    {
        const Vec3 middle = hull.Middle();
        Vec3 away = hull.Across();
        if (away.Dot(eye - middle) < 0.0f)
        {
            away = away * -1.0f;
        }
        const Vec3 back = away * std::cos(ShipComponent::FramingElevation) +
                          Vec3{0.0f, std::sin(ShipComponent::FramingElevation), 0.0f};
        // The view turned down from the middle so that the middle stands at MiddleHeight of the picture.
        const float below = std::atan((1.0f - 2.0f * ShipComponent::MiddleHeight) * tanHalfHeight);
        const float pitch = ShipComponent::FramingElevation + below;
        const Vec3 forward = away * -std::cos(pitch) + Vec3{0.0f, -std::sin(pitch), 0.0f};
        // From the least distance that could hold the ship (its box round the camera's eye otherwise) out to
        // where it fits; halved until the step is below a unit.
        float in = hull.HalfSize();
        float out = 2.0f * in;
        for (int doubling = 0; doubling < 16 && !Fits(middle + back * out, forward); ++doubling)
        {
            in = out;
            out *= 2.0f;
        }
        while (out - in > 1.0f)
        {
            const float half = 0.5f * (in + out);
            (Fits(middle + back * half, forward) ? out : in) = half;
        }
        const Vec3 place = middle + back * out;
        return LookAtMatrix(place, place + forward, {0.0f, 1.0f, 0.0f});
    }

private:
    // Every point the ship draws lies in front of the camera and, in the picture, within the rim of its
    // sides and top and above the panel.
    bool Fits(const Vec3& eye, const Vec3& forward) const
    {
        const Vec3 right = Vec3{0.0f, 1.0f, 0.0f}.Cross(forward).GetNormalized();
        const Vec3 up = forward.Cross(right);
        const float rim = ShipComponent::FramingRim;
        const float lowest = 1.0f - 2.0f * ShipComponent::PictureAbovePanel + rim;
        for (const Vec3& point : hull.Points())
        {
            const Vec3 to = point - eye;
            const float depth = to.Dot(forward);
            if (depth <= 0.0f)
            {
                return false;
            }
            const float x = to.Dot(right) / (depth * tanHalfWidth);
            const float y = to.Dot(up) / (depth * tanHalfHeight);
            if (std::fabs(x) > 1.0f - rim || y > 1.0f - rim || y < lowest)
            {
                return false;
            }
        }
        return true;
    }

    const DrawnShape& hull;
    float tanHalfWidth;
    float tanHalfHeight;
};

Mat Rotation(float c, float s, int axis)
{
    Mat r;
    if (axis == 2)
    {
        r.SetRow(0, {c, s, 0.0f, 0.0f});
        r.SetRow(1, {-s, c, 0.0f, 0.0f});
    }
    else if (axis == 0)
    {
        r.SetRow(1, {0.0f, c, s, 0.0f});
        r.SetRow(2, {0.0f, -s, c, 0.0f});
    }
    else
    {
        r.SetRow(0, {c, 0.0f, -s, 0.0f});
        r.SetRow(2, {s, 0.0f, c, 0.0f});
    }
    return r;
}

// Turns the matrix about its position: every row times the rotation, the position put back.
void TurnInPlace(Mat& transform, float angle, int axis)
{
    const Vec3 position = transform.GetPosition();
    transform = transform * Rotation(std::cos(angle), std::sin(angle), axis);
    transform.SetPosition(position);
}
}  // namespace

ShipComponent::ShipComponent(Actor* owner) : Component(owner)
{
    Subscribe<GameEvent::CameraEventResume>(this, &ShipComponent::OnCameraEventResume);
    Subscribe<GameEvent::PlayDialogue>(this, &ShipComponent::OnPlayDialogue);
}

ShipComponent::~ShipComponent()
{
    EndSubscriptions();
}

void ShipComponent::Init()
{
    if (collectibleManager == nullptr)
    {
        collectibleManager = Kiv::ServiceRegistry::Get<Kiv::CollectibleManager>();
    }
    if (collectibleManager != nullptr)
    {
        requiredCollectibles = static_cast<std::uint16_t>(collectibleManager->collectibleTotal >> 1);
    }
    if (crewmateManager == nullptr)
    {
        crewmateManager = Kiv::ServiceRegistry::Get<Kiv::CrewmateManager>();
    }
    if (crewmateManager != nullptr)
    {
        crewmateTotal = crewmateManager->crewmateTotal;
    }
}

bool ShipComponent::IsWon() const
{
    if (crewmateManager == nullptr || collectibleManager == nullptr)
    {
        return false;
    }
    return crewmateManager->rescuedTotal >= crewmateTotal &&
           collectibleManager->collectedTotal >= requiredCollectibles;
}

void ShipComponent::Update(float)
{
    const Actor* player = FindFirstActorWithTag(PlayerTag);
    if (player == nullptr)
    {
        return;
    }
    const Vec3 apart = owner->transform.GetPosition() - player->transform.GetPosition();
    if (!armed && apart.LengthSqr() > ArmDistance * ArmDistance)
    {
        armed = true;
    }
    if (IsWon())
    {
        RepositionShipPieces();
    }
}

void ShipComponent::OnCollisionEnter(const CollisionInfo& info)
{
    if (info.other == nullptr || !info.other->HasTag(PlayerTag) || !armed)
    {
        return;
    }
    if (crewmateManager != nullptr)
    {
        crewmateManager->UpdateProgress();
    }
    if (collectibleManager != nullptr)
    {
        collectibleManager->UpdateProgress();
    }
    PlayLaunchSequence();
    armed = false;
}

void ShipComponent::RepositionShipPieces()
{
    if (piecesRepositioned)
    {
        return;
    }
    if (const std::vector<Actor*>* ships = ShipActors())
    {
        for (Actor* ship : *ships)
        {
            auto* body = ship->GetComponent<RigidBodyComponent>();
            if (body == nullptr)
            {
                continue;
            }
            if (body->GetActorType() == PhysXActorType::Static)
            {
                const Vec3 position = ship->transform.GetPosition();
                TurnInPlace(ship->transform, 3.6651914f, 2);
                TurnInPlace(ship->transform, 0.05235988f, 0);
                TurnInPlace(ship->transform, 3.1415927f, 1);
                ship->transform.SetPosition(position + Vec3{0.0f, -SinkDepth, 0.0f});
            }
            body->SetTransform(ship->transform);
        }
    }
    piecesRepositioned = true;
}

void ShipComponent::PlayLaunchSequence()
{
    Actor* camera = FindFirstActorWithTag("camera");
    Actor* waiting = FindFirstActorWithTag("crewmateship");
    const std::uint16_t rescued = crewmateManager != nullptr ? crewmateManager->rescuedTotal : 0;
    const std::uint16_t collected = collectibleManager != nullptr ? collectibleManager->collectedTotal : 0;
    KIV_LOG_INFO("Ship reached with {} of {} crewmates and {} of {} scrap: {}", rescued, crewmateTotal,
                 collected, requiredCollectibles, IsWon() ? "launch" : "not ready");

    std::vector<CameraKeyframe> keys(2);
    keys[0].myTime = 0.0f;
    keys[0].myUsePosition = false;
    keys[0].myUseLookAt = false;
    keys[0].myFov = 90.0f;
    keys[0].mySmooth = true;

    // The lines are about the ship, whatever they say: the camera comes over to it on the side it comes from
    // and shows its hull large in the middle of the picture (the wreck, or the mended ship once it is ready).
    // Without a ship it stays where it is and turns toward the crewmate waiting there, once one is rescued.
    const Vec3 eye = camera != nullptr ? camera->transform.GetPosition() : Vec3{};
    // The camera's field of view stays as it is while the keys play: the ship is framed for it, in the
    // camera's picture. Without a picture to frame it in, or a ship that draws nothing, the camera stays
    // where it is and turns toward the ship.
    const CameraComponent* view = camera != nullptr ? camera->GetComponent<CameraComponent>() : nullptr;
    Mat pose = LookAtMatrix(eye, Vec3{}, {0.0f, 1.0f, 0.0f});
    if (const DrawnShape hull = HullShape(); !hull.Empty())
    {
        const Mat& projection = view != nullptr ? view->GetProjection().GetProjection() : Mat{};
        pose = view != nullptr && hull.HalfSize() > 0.0f && projection(0, 0) > 0.0f && projection(1, 1) > 0.0f
                   ? Framing(hull, 1.0f / projection(0, 0), 1.0f / projection(1, 1)).PoseFrom(eye)
                   : LookAtMatrix(eye, hull.Middle(), {0.0f, 1.0f, 0.0f});
    }
    else if (rescued >= 1 && waiting != nullptr)
    {
        DrawnShape crewmate;
        crewmate.Add(*waiting);
        pose = LookAtMatrix(eye, crewmate.Middle(), {0.0f, 1.0f, 0.0f});
    }
    keys[1].myTime = 1.0f;
    keys[1].myUsePosition = true;
    keys[1].myPosition = pose.GetPosition();
    keys[1].myUseLookAt = false;
    keys[1].myFov = 90.0f;
    keys[1].myPauseHere = true;
    keys[1].mySmooth = true;
    keys[1].myRotation = pose;

    if (auto* dialogues = Kiv::ServiceRegistry::Get<DialogueController>())
    {
        // First match wins. With the whole crew back and too little scrap, scrap is what is missing: that
        // comes before the rows that count the crew, which would otherwise tell the players of a small crew
        // that half of it (or most of it) is back. The last row keeps the debug rescue total, which exceeds
        // every crew, in a game without crewmates.
        const Dialogue* chosen = nullptr;
        const bool wholeCrewBack = crewmateTotal != 0 && rescued >= crewmateTotal;
        if (IsWon())
        {
            chosen = &DialogueTable::ShipLaunchDialogue;
            launchDialoguePlaying = true;
        }
        else if (wholeCrewBack && collected < requiredCollectibles)
        {
            chosen = &DialogueTable::ShipScrapMissingDialogue;
        }
        else if (rescued == 0)
        {
            chosen = &DialogueTable::ShipAloneDialogue;
        }
        else if (rescued == 1)
        {
            chosen = &DialogueTable::ShipFirstCrewmateDialogue;
        }
        else if (rescued <= 6)
        {
            chosen = &DialogueTable::ShipHalfCrewDialogue;
        }
        else if (rescued <= 10)
        {
            chosen = &DialogueTable::ShipCrewMissingDialogue;
        }
        else if (rescued > crewmateTotal && collected < requiredCollectibles)
        {
            chosen = &DialogueTable::ShipScrapMissingDialogue;
        }
        if (chosen != nullptr)
        {
            dialogues->SetDialogue(chosen);
        }
    }
    Kiv::Event::Dispatch(GameEvent::CameraEvent{keys});
    Kiv::Event::Dispatch(GameEvent::PlayDialogue{});
}

void ShipComponent::OnPlayDialogue(const GameEvent::PlayDialogue&)
{
    const auto* dialogues = Kiv::ServiceRegistry::Get<DialogueController>();
    if (dialogues != nullptr && dialogues->GetCurrentDialogue() == &DialogueTable::ShipLaunchDialogue)
    {
        launchDialoguePlaying = true;
    }
}

void ShipComponent::OnCameraEventResume(const GameEvent::CameraEventResume&)
{
    const auto* dialogues = Kiv::ServiceRegistry::Get<DialogueController>();
    if (dialogues == nullptr || dialogues->GetCurrentDialogue() != &DialogueTable::ShipLaunchDialogue ||
        !launchDialoguePlaying)
    {
        return;
    }
    // Every piece of the ship heard the launch dialogue start, but its end wins the game once: the first
    // piece to hear the resume answers for all of them, or each piece would start the outro again.
    if (const std::vector<Actor*>* ships = ShipActors())
    {
        for (Actor* piece : *ships)
        {
            if (auto* other = piece->GetComponent<ShipComponent>())
            {
                other->launchDialoguePlaying = false;
            }
        }
    }
    launchDialoguePlaying = false;
    KIV_LOG_INFO("Game won");
    Kiv::Event::Dispatch(GameEvent::GameWon{});
}
