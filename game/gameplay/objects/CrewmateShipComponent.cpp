/*
 * Keeps the ship's crewmate either at its home transform or far away, depending on the game-wide
 * rescued total. Update settles the place anew each time, and the event does the same at once for
 * a crewmate that is due home. SetHomeTransform has to be called before either of them runs.
 */
#include "game/gameplay/objects/CrewmateShipComponent.h"

#include <string>

#include "engine/core/ServiceRegistry.h"
#include "engine/core/events/GameEvents.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "game/progress/CrewmateManager.h"

CrewmateShipComponent::CrewmateShipComponent(Actor* owner) : Component(owner)
{
    Subscribe<GameEvent::MoveShipCrewmate>(this, &CrewmateShipComponent::OnMoveShipCrewmate);
}

CrewmateShipComponent::~CrewmateShipComponent()
{
    EndSubscriptions();
}

void CrewmateShipComponent::SetHomeTransform(const CommonUtilities::Matrix4x4<float>& transform,
                                             const CommonUtilities::Vector3<float>& scale)
{
    homeTransform = transform;
    homeScale = scale;
}

// A crewmate placed far away is out of view, so without this it would never be updated and could
// not come home.
void CrewmateShipComponent::CulledUpdate(float deltaSeconds)
{
    Component::CulledUpdate(deltaSeconds);
    Update(deltaSeconds);
}

void CrewmateShipComponent::OnMoveShipCrewmate(const GameEvent::MoveShipCrewmate&)
{
    const auto* crewmates = Kiv::ServiceRegistry::Get<Kiv::CrewmateManager>();
    if (crewmates != nullptr && crewmates->rescuedTotal != 0)
    {
        owner->transform = homeTransform;
    }
}

void CrewmateShipComponent::Update(float)
{
    static const std::string PlayerTag = "player";
    // Without a player in the scene the actor is left where it is.
    if (FindFirstActorWithTag(PlayerTag) == nullptr)
    {
        return;
    }
    const auto* crewmates = Kiv::ServiceRegistry::Get<Kiv::CrewmateManager>();
    if (crewmates == nullptr)
    {
        return;
    }
    if (crewmates->rescuedTotal >= 1)
    {
        // Written on every update, so any other change to the actor's transform is undone.
        owner->transform = homeTransform;
    }
    else
    {
        // Only the position changes: a home at (10, 0, 5) becomes (1000000, 0, 500000).
        owner->transform.SetPosition(homeTransform.GetPosition() * AwayFactor);
    }
}
