/*
 * Ties the component to its owner through the Component base alone.
 */
#include "game/gameplay/CameraAssistComponent.h"

CameraAssistComponent::CameraAssistComponent(Actor* owner) : Component(owner) {}

CameraAssistComponent::~CameraAssistComponent() = default;
