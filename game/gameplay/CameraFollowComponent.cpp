/*
 * Ties the component to its owner through the Component base alone.
 */
#include "game/gameplay/CameraFollowComponent.h"

CameraFollowComponent::CameraFollowComponent(Actor* owner) : Component(owner) {}

CameraFollowComponent::~CameraFollowComponent() = default;
