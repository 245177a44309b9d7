/*
 * Attaches to its owner through Component, with no further setup.
 */
#include "game/gameplay/SpikeComponent.h"

SpikeComponent::SpikeComponent(Actor* owner) : Component(owner) {}

SpikeComponent::~SpikeComponent() = default;
