/*
 * Keeps its own copies of the actor's transform and scale, so moving the actor later does not
 * alter the home pose.
 */
#include "game/gameplay/CrewmateShipComponent.h"

CrewmateShipComponent::CrewmateShipComponent(Actor* owner) : Component(owner) {}

CrewmateShipComponent::~CrewmateShipComponent() = default;

void CrewmateShipComponent::SetHomeTransform(const CommonUtilities::Matrix4x4<float>& transform,
                                             const CommonUtilities::Vector3<float>& scale)
{
    homeTransform = transform;
    homeScale = scale;
}
