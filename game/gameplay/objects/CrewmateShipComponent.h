#pragma once
#include "engine/core/event/SafeListener.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"
#include "engine/world/Component.h"

namespace GameEvent
{
struct MoveShipCrewmate;
}

// The crewmate waiting at the ship: far out of view until the first crewmate of the game is rescued, then
// at its home transform.
class CrewmateShipComponent : public Component, public Kiv::SafeListener
{
public:
    // While nobody is rescued the crewmate stands at its home position times this.
    static constexpr float AwayFactor = 100000.0f;

    explicit CrewmateShipComponent(Actor* owner);
    ~CrewmateShipComponent() override;

    // Keeps its place outside the view.
    void CulledUpdate(float deltaSeconds) override;
    void Update(float deltaSeconds) override;

    // Where the crewmate stands once the first crewmate is rescued: the actor's transform as the level placed
    // it, kept before the spawner moves the actor away.
    void SetHomeTransform(const CommonUtilities::Matrix4x4<float>& transform,
                          const CommonUtilities::Vector3<float>& scale);
    const CommonUtilities::Matrix4x4<float>& GetHomeTransform() const { return homeTransform; }
    const CommonUtilities::Vector3<float>& GetHomeScale() const { return homeScale; }

private:
    void OnMoveShipCrewmate(const GameEvent::MoveShipCrewmate& event);

    CommonUtilities::Matrix4x4<float> homeTransform;
    CommonUtilities::Vector3<float> homeScale;
};
