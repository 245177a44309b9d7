#include "game/gameplay/objects/CraterComponent.h"

#include "engine/core/events/GameEvents.h"
#include "engine/world/Actor.h"

CraterComponent::CraterComponent(Actor* owner) : Component(owner)
{
    Subscribe<GameEvent::MoveCraters>(this, &CraterComponent::OnMoveCraters);
}

CraterComponent::~CraterComponent()
{
    // Updates and the event run on the main thread, but the crater may go with a scene another thread
    // deletes: end the subscription before the members go.
    EndSubscriptions();
}

void CraterComponent::MoveIntoPlace()
{
    owner->transform.SetPosition(owner->transform.GetPosition() - SpawnOffset);
}

void CraterComponent::OnMoveCraters(const GameEvent::MoveCraters&)
{
    MoveIntoPlace();
}
