#pragma once
#include "engine/world/Component.h"

struct Dialogue;

// A pod holding a crewmate; its behaviour comes with the gameplay layer.
class CrewmatePodComponent : public Component
{
public:
    explicit CrewmatePodComponent(Actor* owner);
    ~CrewmatePodComponent() override;

    // The dialogue the crewmate speaks when freed (from the pod actor's "dg" tag); null until set.
    void SetDialogue(Dialogue* value) { dialogue = value; }
    Dialogue* GetDialogue() const { return dialogue; }

private:
    Dialogue* dialogue = nullptr;
};
