#include "game/gameplay/CrewmatePodComponent.h"

CrewmatePodComponent::CrewmatePodComponent(Actor* owner) : Component(owner) {}

CrewmatePodComponent::~CrewmatePodComponent() = default;
