#include "game/gameplay/objects/ShipComponent.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Logging.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/GameEvents.h"
#include "engine/world/Actor.h"
#include "engine/world/CollisionInfo.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/components/CameraComponent.h"
#include "engine/world/components/RigidBodyComponent.h"
#include "game/gameplay/InterfacePanels.h"
#include "game/gameplay/LookAtMatrix.h"
#include "game/gameplay/camera/CameraKeyframe.h"
#include "game/gameplay/dialogue/DialogueController.h"
#include "game/gameplay/dialogue/DialogueTable.h"
#include "game/gameplay/objects/DrawnShape.h"
#include "game/gameplay/objects/ShipFraming.h"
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
        // Without an interface, nothing covers the picture.
        const auto* panels = Kiv::ServiceRegistry::Get<InterfacePanels>();
        pose = view != nullptr && hull.HalfSize() > 0.0f && projection(0, 0) > 0.0f && projection(1, 1) > 0.0f
                   ? ShipFraming(hull, 1.0f / projection(0, 0), 1.0f / projection(1, 1),
                                 panels != nullptr ? *panels : InterfacePanels{})
                         .PoseFrom(eye)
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
