#pragma once
#include <cstdint>

#include "engine/core/audio/AudioHandle.h"
#include "engine/world/Component.h"

#include "game/gameplay/dialogue/DialogueTable.h"

// A pod holding a sleeping crewmate. The crewmate manager numbers it with its crewmate and, for a pod opened
// on an earlier visit, marks it opened and stops its ambience. The player's touch opens it: the rescue is
// recorded, the player is placed in front of it and a camera path swings round to it, waking the crewmate
// at its end; the pod then breaks into its broken model.
class CrewmatePodComponent : public Component
{
public:
    static constexpr std::uint32_t AmbienceSound = 15;
    static constexpr std::uint32_t BreakSound = 16;

    explicit CrewmatePodComponent(Actor* owner);
    // Stops the ambience of a pod that goes unopened (a level change), which would otherwise keep playing
    // in the next level, and gives its sound instance up.
    ~CrewmatePodComponent() override;

    void Update(float deltaSeconds) override;
    void OnCollisionEnter(const CollisionInfo& info) override;

    void Activate();
    void SwapToBrokenModel();

    // The dialogue the crewmate speaks when freed: the default one unless the pod actor's "dg" tag names
    // another.
    void SetDialogue(const Dialogue* value) { dialogue = value; }
    const Dialogue* GetDialogue() const { return dialogue; }

    // Stops the ambience sound at once, when the sound service is there.
    void StopAmbience();

    std::uint16_t index = 0;
    bool opened = false;
    bool swapped = false;
    float timer = 0.0f;
    bool breakSoundPlayed = false;
    float breakSoundOffset = -1.3f;
    float swapDelay = 1.3f;
    Kiv::AudioHandle ambience = Kiv::AudioHandle::Invalid();

private:
    const Dialogue* dialogue = &DialogueTable::DefaultCrewmateDialogue;
};
