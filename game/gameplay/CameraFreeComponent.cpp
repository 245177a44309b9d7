/*
 * Hands the owner to the Component base and adds no logic.
 */
#include "game/gameplay/CameraFreeComponent.h"

CameraFreeComponent::CameraFreeComponent(Actor* owner) : Component(owner) {}

CameraFreeComponent::~CameraFreeComponent() = default;
