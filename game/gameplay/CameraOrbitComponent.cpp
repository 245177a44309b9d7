/*
 * Ties the component to its owner through the Component base alone.
 */
#include "game/gameplay/CameraOrbitComponent.h"

CameraOrbitComponent::CameraOrbitComponent(Actor* owner) : Component(owner) {}

CameraOrbitComponent::~CameraOrbitComponent() = default;
