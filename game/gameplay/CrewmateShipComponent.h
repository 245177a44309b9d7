#pragma once
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"
#include "engine/world/Component.h"

// The crewmate waiting at the ship; its behaviour comes with the gameplay layer.
class CrewmateShipComponent : public Component
{
public:
    explicit CrewmateShipComponent(Actor* owner);
    ~CrewmateShipComponent() override;

    // Where the crewmate stands once the first crewmate is rescued: the actor's transform as the level placed
    // it, kept before the spawner moves the actor away.
    void SetHomeTransform(const CommonUtilities::Matrix4x4<float>& transform,
                          const CommonUtilities::Vector3<float>& scale);
    const CommonUtilities::Matrix4x4<float>& GetHomeTransform() const { return homeTransform; }
    const CommonUtilities::Vector3<float>& GetHomeScale() const { return homeScale; }

private:
    CommonUtilities::Matrix4x4<float> homeTransform;
    CommonUtilities::Vector3<float> homeScale;
};
