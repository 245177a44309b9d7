#pragma once
#include <cstdint>

#include "engine/world/Component.h"

struct Dialogue;

// A crewmate waiting in its pod. The crewmate manager pairs it with a pod: it shares the pod's index, stands
// where the pod stands and speaks the pod's dialogue. Its own behaviour comes with the gameplay layer.
class CrewmateComponent : public Component
{
public:
    explicit CrewmateComponent(Actor* owner);
    ~CrewmateComponent() override;

    void SetDialogue(const Dialogue* value) { dialogue = value; }
    const Dialogue* GetDialogue() const { return dialogue; }

    std::uint16_t index = 0;

private:
    const Dialogue* dialogue = nullptr;
};
