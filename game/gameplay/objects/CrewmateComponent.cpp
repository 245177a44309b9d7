/*
 * Takes one crewmate through its rescue: asleep, waking, talking, then flying off until its actor
 * is switched off. Event handlers mostly just change the state or a flag, and the next Update acts
 * on it. The two steps tied to animation frames can also be taken by Update itself, through
 * PassedFrameEvent, when the clip is already past the frame. Only the wake-up event is matched by
 * index; the others reach every crewmate, so the current state decides which one reacts. A step
 * whose flag is not yet set, such as a flight before the wake-up, is ignored.
 */
#include "game/gameplay/objects/CrewmateComponent.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/assets/AnimationPlayer.h"
#include "engine/assets/animation/AnimatorComponent.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/audio/Audio.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/GameEvents.h"
#include "engine/render/vfx/VFXManager.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "game/gameplay/camera/CameraAssistComponent.h"
#include "game/gameplay/dialogue/DialogueController.h"
#include "game/gameplay/dialogue/DialogueTable.h"
#include "game/progress/CrewmateManager.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;

// The speed band, ends included, in which a departing crewmate shakes the camera.
constexpr float ShakeFromSpeed = 30.0f;
constexpr float ShakeToSpeed = 50.0f;
constexpr float ShakeTrauma = 0.04f;
constexpr std::string_view DialogueStartEvent = "DialogueStart";
constexpr std::string_view FlyAwayStartEvent = "FlyAwayStart";

// Whether the clip the base layer plays holds the named frame event and has gone past its frame. A clip
// raises a frame event only from an update that starts on the event's frame; an update longer than a clip
// frame (below the clips' 30 frames a second) can step over it, and the crewmate would wait for ever.
bool PassedFrameEvent(const Kiv::AnimatorComponent& animator, std::string_view eventName)
{
    const AnimationPlayer* player = animator.GetCurrentAnimation(0);
    if (player == nullptr || player->GetAnimation() == nullptr)
    {
        return false;
    }
    for (const FrameEvent& event : player->GetAnimation()->FrameEvents)
    {
        // The comparison is strict because on the event's own frame the clip may still raise it.
        // IsFinished covers an event near the clip's end, which a stopped clip might never go
        // past.
        if (event.Name == eventName && (player->GetCurrentFrame() > event.FrameIndex || player->IsFinished()))
        {
            return true;
        }
    }
    return false;
}

// The animator's "thruster" socket; null for a model without one, which then flies without the thruster
// effects instead of ending the game.
const CommonUtilities::Matrix4x4<float>* ThrusterSocket(Actor& actor)
{
    auto* animator = actor.GetComponent<Kiv::AnimatorComponent>();
    if (animator == nullptr)
    {
        return nullptr;
    }
    try
    {
        return &animator->GetSocketTransform("thruster");
    }
    catch (const std::out_of_range&)
    {
        return nullptr;
    }
}
}  // namespace

bool CrewmateComponent::takeOffEffects = true;

CrewmateComponent::CrewmateComponent(Actor* owner) : Component(owner)
{
    Subscribe<GameEvent::CrewmateFrameEventDialogue>(this, &CrewmateComponent::OnFrameEventDialogue);
    Subscribe<GameEvent::CrewmateFlyAway>(this, &CrewmateComponent::OnFlyAway);
    Subscribe<GameEvent::CameraEventResume>(this, &CrewmateComponent::OnCameraEventResume);
    Subscribe<GameEvent::CrewmateWakeUp>(this, &CrewmateComponent::OnWakeUp);
}

CrewmateComponent::~CrewmateComponent()
{
    // Ended here so that no event can reach a handler of a crewmate that is already gone.
    EndSubscriptions();
}

// Runs the same Update as in view. Without it a crewmate that left the view in mid-flight would
// stop there, and its flight time would never run out.
void CrewmateComponent::CulledUpdate(float deltaSeconds)
{
    Component::CulledUpdate(deltaSeconds);
    Update(deltaSeconds);
}

void CrewmateComponent::OnWakeUp(const GameEvent::CrewmateWakeUp& event)
{
    if (event.myCrewmateIndex == index)
    {
        state = CrewmateState::Waking;
    }
}

// The event names no crewmate, so the state picks out the one that is waking. The dialogue itself
// starts in the next Update, by way of StartTalking.
void CrewmateComponent::OnFrameEventDialogue(const GameEvent::CrewmateFrameEventDialogue&)
{
    if (state == CrewmateState::Waking)
    {
        state = CrewmateState::Talking;
    }
}

void CrewmateComponent::OnCameraEventResume(const GameEvent::CameraEventResume&)
{
    // A resume that comes before this crewmate's dialogue has started belongs to something else
    // and must not send it off.
    if (state != CrewmateState::Talking || !dialogueStarted)
    {
        return;
    }
    state = CrewmateState::FlyingAway;
    if (auto* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
    {
        // Ends the lowered volume that the pod's Activate set through the same parameter.
        audio->SetGlobalParameter("VolOverride", 1.0f);
        audio->PlayOneShot(TakeOffSound, &owner->transform);
    }
}

void CrewmateComponent::OnFlyAway(const GameEvent::CrewmateFlyAway&)
{
    if (woken && state == CrewmateState::FlyingAway)
    {
        flightStarted = true;
    }
}

// Without either service dialogueStarted stays false, so Update tries again on its next run.
void CrewmateComponent::StartTalking()
{
    auto* crewmates = Kiv::ServiceRegistry::Get<Kiv::CrewmateManager>();
    auto* dialogues = Kiv::ServiceRegistry::Get<DialogueController>();
    if (crewmates == nullptr || dialogues == nullptr)
    {
        return;
    }
    // The pod records the rescue before it starts the camera path that wakes the crewmate, so the
    // total is read after that. With a total of 11 the crewmate speaks its own dialogue, with 12
    // the last one.
    dialogues->SetDialogue(crewmates->rescuedTotal >= LastCrewmateTotal ? &DialogueTable::LastCrewmateDialogue
                                                                        : dialogue);
    // The event carries no dialogue, so the controller must have been given one before this.
    Kiv::Event::Dispatch(GameEvent::PlayDialogue{});
    dialogueStarted = true;
}

void CrewmateComponent::Update(float deltaSeconds)
{
    auto* animator = owner->GetComponent<Kiv::AnimatorComponent>();
    if (animator == nullptr)
    {
        return;
    }
    switch (state)
    {
        case CrewmateState::Floating:
            animator->SetBool("IsFloating", true);
            break;
        case CrewmateState::Waking:
            woken = true;
            animator->SetBool("IsFloating", false);
            // True on the first waking update and false on later ones in this state, which makes
            // it a pulse and not a lasting setting.
            animator->SetBool("WakeUp", !wakePulseSent);
            wakePulseSent = true;
            if (PassedFrameEvent(*animator, DialogueStartEvent))
            {
                state = CrewmateState::Talking;  // the dialogue frame went by without its event
            }
            break;
        case CrewmateState::Talking:
            if (!dialogueStarted)
            {
                StartTalking();
            }
            break;
        case CrewmateState::FlyingAway:
            animator->SetTrigger("IsFlyingAway");
            if (!flightStarted && woken && PassedFrameEvent(*animator, FlyAwayStartEvent))
            {
                // Set before the check below, so the flight begins in this same update.
                flightStarted = true;  // the take-off frame went by without its event
            }
            if (flightStarted)
            {
                Fly(deltaSeconds);
            }
            break;
    }
}

// Runs once per update from the take-off on, so flightTimeLeft counts flight alone and not the
// wait for the take-off frame.
void CrewmateComponent::Fly(float deltaSeconds)
{
    if (takeOffEffects)
    {
        if (auto* effects = Kiv::ServiceRegistry::Get<Kiv::VFXManager>())
        {
            const Vec3 none;
            effects->Spawn("LandDustVFX", &owner->transform, &none, false);
            if (const auto* thruster = ThrusterSocket(*owner))
            {
                effects->Spawn("BiggerThrusterVFX", thruster, &none, true);
                const Vec3 offsets[] = {{0.0f, 0.0f, 0.0f}, {0.0f, -5.0f, 0.0f}, {0.0f, -10.0f, 0.0f}};
                for (const Vec3& offset : offsets)
                {
                    effects->Spawn("SmallerWalkVFX", thruster, &offset, true);
                }
            }
        }
        // Cleared even when the effects service or the thruster socket is missing; a later
        // crewmate does not make up for it.
        takeOffEffects = false;
    }
    const Vec3 upRow = owner->transform.GetUp();
    // A zero up row stays zero instead of being normalised. Such a crewmate does not rise, but its
    // flight time still runs out.
    const Vec3 up = upRow.LengthSqr() > 0.0f ? upRow.GetNormalized() : Vec3{};
    // The gain grows with the speed itself, and the 1 lets it leave zero. From 10 the rate is 21 a
    // second, so an update of 0.1 seconds gives 12.1; the default limit of 700 is reached after
    // roughly two seconds. The min and max keep a step from overshooting the limit from either
    // side.
    const float step = (2.0f * std::fabs(flySpeed) + 1.0f) * deltaSeconds;
    flySpeed = maxFlySpeed > flySpeed ? std::min(flySpeed + step, maxFlySpeed)
                                      : std::max(maxFlySpeed, flySpeed - step);
    if (flySpeed >= ShakeFromSpeed && flySpeed <= ShakeToSpeed)
    {
        static const std::string CameraTag = "camera";
        if (Actor* camera = FindFirstActorWithTag(CameraTag))
        {
            if (auto* assist = camera->GetComponent<CameraAssistComponent>())
            {
                // Added on each update inside the band, which the default speeds cross in about a
                // quarter of a second.
                assist->AddTrauma(ShakeTrauma);
            }
        }
    }
    owner->transform.SetPosition(owner->transform.GetPosition() + up * (flySpeed * deltaSeconds));
    flightTimeLeft -= deltaSeconds;
    if (flightTimeLeft <= 0.0f)
    {
        owner->SetActive(false);
    }
}
