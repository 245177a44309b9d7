/*
 * Turns named frame events of animation clips into game actions. The constructor fills a table
 * from event name to function, Subscribe registers the handler, and each arriving event is looked
 * up by name and handed to its function with its actor. Those functions either play a one-shot
 * sound or dispatch a game event for other listeners.
 */
#include "game/AnimationEventHandler.h"

#include <cstdint>

#include "engine/core/ServiceRegistry.h"
#include "engine/core/audio/Audio.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/GameEvents.h"
#include "engine/world/Actor.h"
#include "game/gameplay/player/PlayerStateComponent.h"

namespace PassiveHandler
{
namespace
{
constexpr std::uint32_t CrewmateDetectSound = 17;
constexpr std::uint32_t CowardFootstepSound = 26;
constexpr std::uint32_t EnemyFootstepSound = 30;
constexpr std::uint32_t PlayerFootstepSound = 3;

// Without an audio service the sound is dropped silently. With an actor, its transform is passed
// by pointer to place the sound.
void PlayAt(std::uint32_t soundId, Actor* actor)
{
    Kiv::Audio* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>();
    if (audio == nullptr)
    {
        return;
    }
    audio->PlayOneShot(soundId, actor != nullptr ? &actor->transform : nullptr);
}

void OnCrewmateDetect(Actor*, const std::string&)
{
    PlayAt(CrewmateDetectSound, nullptr);  // heard without a position
}

void OnDialogueStart(Actor*, const std::string&)
{
    Kiv::Event::Dispatch(GameEvent::CrewmateFrameEventDialogue{});
}

void OnFlyAwayStart(Actor*, const std::string&)
{
    Kiv::Event::Dispatch(GameEvent::CrewmateFlyAway{});
}

void OnEnemyCowardFootstep(Actor* actor, const std::string&)
{
    PlayAt(CowardFootstepSound, actor);
}

void OnEnemyFootstep(Actor* actor, const std::string&)
{
    PlayAt(EnemyFootstepSound, actor);
}

void OnPlayerFootstep(Actor* actor, const std::string&)
{
    // Unlike the enemies' footsteps, this one cannot do without an actor: the state that decides
    // it is read from the actor's component.
    if (actor == nullptr)
    {
        return;
    }
    const PlayerStateComponent* state = actor->GetComponent<PlayerStateComponent>();
    // A clip can fire its step while the player is in the air, so the current state has the last
    // word.
    if (state == nullptr || state->GetCurrent().airborne)
    {
        return;
    }
    PlayAt(PlayerFootstepSound, actor);
}
}  // namespace

AnimationEventHandler::AnimationEventHandler()
{
    callbacks.emplace("CrewmateDetect", &OnCrewmateDetect);
    callbacks.emplace("DialogueStart", &OnDialogueStart);
    callbacks.emplace("FlyAwayStart", &OnFlyAwayStart);
    callbacks.emplace("EnemyCowardFootstep", &OnEnemyCowardFootstep);
    callbacks.emplace("EnemyFootstep", &OnEnemyFootstep);
    callbacks.emplace("PlayerFootstep", &OnPlayerFootstep);
}

AnimationEventHandler::~AnimationEventHandler()
{
    // A dispatch running on another thread finishes before the table goes.
    EndSubscriptions();
}

void AnimationEventHandler::Subscribe()
{
    SafeListener::Subscribe<Kiv::Event::AnimationEvent>(this, &AnimationEventHandler::OnAnimationEvent);
}

void AnimationEventHandler::OnAnimationEvent(const Kiv::Event::AnimationEvent& event) const
{
    const auto it = callbacks.find(event.eventName);
    if (it == callbacks.end())
    {
        return;
    }
    // The actor may be null: every function registered above either ignores it or checks it.
    it->second(event.actor, event.eventName);
}
}  // namespace PassiveHandler
