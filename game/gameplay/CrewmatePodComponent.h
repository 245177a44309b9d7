#pragma once
#include <cstdint>

#include "engine/core/audio/AudioHandle.h"
#include "engine/world/Component.h"

#include "game/gameplay/DialogueTable.h"

// A pod holding a crewmate. The crewmate manager numbers it with its crewmate and, for a pod opened on an
// earlier visit, marks it opened and stops its ambience; opening and breaking come with the gameplay layer.
class CrewmatePodComponent : public Component
{
public:
    explicit CrewmatePodComponent(Actor* owner);
    ~CrewmatePodComponent() override;

    // The dialogue the crewmate speaks when freed: the default one unless the pod actor's "dg" tag names
    // another.
    void SetDialogue(const Dialogue* value) { dialogue = value; }
    const Dialogue* GetDialogue() const { return dialogue; }

    // Stops the ambience sound at once, when the sound service is there.
    void StopAmbience();

    std::uint16_t index = 0;
    bool opened = false;
    bool breakSoundPlayed = false;
    Kiv::AudioHandle ambience = Kiv::AudioHandle::Invalid();

private:
    const Dialogue* dialogue = &DialogueTable::DefaultCrewmateDialogue;
};
