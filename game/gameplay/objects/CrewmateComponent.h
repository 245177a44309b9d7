#pragma once
#include <cstdint>

#include "engine/core/event/SafeListener.h"
#include "engine/world/Component.h"
#include "game/gameplay/dialogue/DialogueTable.h"

namespace GameEvent
{
struct CameraEventResume;
struct CrewmateFlyAway;
struct CrewmateFrameEventDialogue;
struct CrewmateWakeUp;
}  // namespace GameEvent

enum class CrewmateState : std::int32_t
{
    Floating = 0,  // asleep in the pod
    Talking = 1,
    FlyingAway = 2,
    Waking = 3,
};

// A crewmate asleep in its pod. The crewmate manager pairs it with a pod: it shares the pod's index, stands
// where the pod stands and speaks the pod's dialogue. The rescue's camera path wakes it, its animation's
// frame event starts its dialogue, the end of the dialogue sends it off, and the take-off frame event starts
// its flight upward; it disappears after ten seconds of flight. A clip that has gone past an event's frame
// without raising it (a frame longer than a clip frame steps over it) counts as having raised it.
class CrewmateComponent : public Component, public Kiv::SafeListener
{
public:
    static constexpr std::uint32_t TakeOffSound = 20;
    // From this game-wide rescued total on, the crewmate speaks the last crewmate's dialogue.
    static constexpr std::uint16_t LastCrewmateTotal = 12;

    explicit CrewmateComponent(Actor* owner);
    ~CrewmateComponent() override;

    // Keeps going outside the view.
    void CulledUpdate(float deltaSeconds) override;
    void Update(float deltaSeconds) override;

    void SetDialogue(const Dialogue* value) { dialogue = value; }
    const Dialogue* GetDialogue() const { return dialogue; }
    CrewmateState GetState() const { return state; }

    // Only the first crewmate that flies in the process shows the take-off effects.
    static bool takeOffEffects;

    CrewmateState state = CrewmateState::Floating;
    std::uint16_t index = 0;
    bool wakePulseSent = false;
    bool dialogueStarted = false;
    float flySpeed = 10.0f;
    float maxFlySpeed = 700.0f;
    bool flightStarted = false;
    float flightTimeLeft = 10.0f;
    bool woken = false;

private:
    void OnFrameEventDialogue(const GameEvent::CrewmateFrameEventDialogue& event);
    void OnFlyAway(const GameEvent::CrewmateFlyAway& event);
    void OnCameraEventResume(const GameEvent::CameraEventResume& event);
    void OnWakeUp(const GameEvent::CrewmateWakeUp& event);
    void StartTalking();
    void Fly(float deltaSeconds);

    const Dialogue* dialogue = &DialogueTable::DefaultCrewmateDialogue;
};
