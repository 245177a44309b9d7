/*
 * Hands the owner to the Component base and adds no logic.
 */
#include "game/gameplay/CameraCinematicComponent.h"

CameraCinematicComponent::CameraCinematicComponent(Actor* owner) : Component(owner) {}

CameraCinematicComponent::~CameraCinematicComponent() = default;
