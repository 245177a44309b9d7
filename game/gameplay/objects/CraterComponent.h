#pragma once
#include "engine/core/event/SafeListener.h"
#include "engine/core/math/Vector3.h"
#include "engine/world/Component.h"

namespace GameEvent
{
struct MoveCraters;
}

// A crater that the spawner places away from its authored position. It moves into place when the level
// set-up asks it to, or when a cinematic raises its crater event. The move is relative and not guarded:
// each call or event moves it by the offset once more.
class CraterComponent : public Component, public Kiv::SafeListener
{
public:
    // What the spawner adds to the authored position; moving into place takes it off again.
    static constexpr CommonUtilities::Vector3<float> SpawnOffset{2000.0f, -200.0f, -2000.0f};

    explicit CraterComponent(Actor* owner);
    ~CraterComponent() override;

    void MoveIntoPlace();

private:
    void OnMoveCraters(const GameEvent::MoveCraters& event);
};
