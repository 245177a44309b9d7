/*
 * Hands the owner to the Component base and adds no logic.
 */
#include "game/gameplay/CameraControllerComponent.h"

CameraControllerComponent::CameraControllerComponent(Actor* owner) : Component(owner) {}

CameraControllerComponent::~CameraControllerComponent() = default;
