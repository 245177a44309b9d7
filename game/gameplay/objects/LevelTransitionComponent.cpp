/*
 * Turns a touch by an actor tagged player into a request to load another level. SetTargetLevel
 * resolves the name to an index beforehand, and the collision handler only copies that stored
 * index into the event.
 */
#include "game/gameplay/objects/LevelTransitionComponent.h"

#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/GameEvents.h"
#include "engine/world/Actor.h"
#include "engine/world/CollisionInfo.h"
#include "engine/world/level/LevelManager.h"

LevelTransitionComponent::LevelTransitionComponent(Actor* owner) : Component(owner) {}

LevelTransitionComponent::~LevelTransitionComponent() = default;

void LevelTransitionComponent::SetTargetLevel(const std::string& levelName)
{
    // The name itself is not kept, so a later touch does no lookup by name.
    targetLevel = Kiv::LevelManager::FindLevelIndex(levelName);
}

void LevelTransitionComponent::OnCollisionEnter(const CollisionInfo& info)
{
    if (info.other == nullptr || !info.other->HasTag("player"))
    {
        return;
    }
    const auto* levels = Kiv::ServiceRegistry::Get<Kiv::LevelManager>();
    GameEvent::RequestBeginLoadLevel request;
    request.myTargetLevel = targetLevel;
    // A missing level manager does not stop the request; it then carries NoLevel as the level
    // being left.
    request.myPreviousLevel = levels != nullptr ? levels->GetCurrentLevelIndex() : GameEvent::NoLevel;
    request.myFromInterface = false;
    Kiv::Event::Dispatch(request);
}
