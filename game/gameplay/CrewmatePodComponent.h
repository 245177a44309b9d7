#pragma once
#include "engine/world/Component.h"

#include "game/gameplay/DialogueTable.h"

// A pod holding a crewmate; its behaviour comes with the gameplay layer.
class CrewmatePodComponent : public Component
{
public:
    explicit CrewmatePodComponent(Actor* owner);
    ~CrewmatePodComponent() override;

    // The dialogue the crewmate speaks when freed: the default one unless the pod actor's "dg" tag names
    // another.
    void SetDialogue(const Dialogue* value) { dialogue = value; }
    const Dialogue* GetDialogue() const { return dialogue; }

private:
    const Dialogue* dialogue = &DialogueTable::DefaultCrewmateDialogue;
};
