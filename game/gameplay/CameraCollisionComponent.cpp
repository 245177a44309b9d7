/*
 * Ties the component to its owner through the Component base alone.
 */
#include "game/gameplay/CameraCollisionComponent.h"

CameraCollisionComponent::CameraCollisionComponent(Actor* owner) : Component(owner) {}

CameraCollisionComponent::~CameraCollisionComponent() = default;
