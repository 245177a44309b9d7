/*
 * Translates the player's entering and leaving of the trigger into visibility events, true on
 * enter and false on exit, keeping no state of its own.
 */
#include "game/gameplay/objects/ShipUITrigger.h"

#include "engine/core/event/Event.h"
#include "engine/core/events/GameEvents.h"
#include "engine/world/Actor.h"
#include "engine/world/CollisionInfo.h"

namespace
{
// Both handlers share this test, so other actors crossing the trigger never change the panel.
bool IsPlayer(const CollisionInfo& info)
{
    return info.other != nullptr && info.other->HasTag("player");
}
}  // namespace

ShipUITrigger::ShipUITrigger(Actor* owner) : Component(owner) {}

ShipUITrigger::~ShipUITrigger() = default;

void ShipUITrigger::OnCollisionEnter(const CollisionInfo& info)
{
    if (IsPlayer(info))
    {
        Kiv::Event::Dispatch(GameEvent::SetShipUIVisibility{true});
    }
}

void ShipUITrigger::OnCollisionExit(const CollisionInfo& info)
{
    if (IsPlayer(info))
    {
        Kiv::Event::Dispatch(GameEvent::SetShipUIVisibility{false});
    }
}
