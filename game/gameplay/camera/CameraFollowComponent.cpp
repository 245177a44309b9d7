/*
 * Hands its owner to Component and adds no behaviour of its own.
 */
#include "game/gameplay/camera/CameraFollowComponent.h"

CameraFollowComponent::CameraFollowComponent(Actor* owner) : Component(owner) {}

CameraFollowComponent::~CameraFollowComponent() = default;
