/*
 * Holds one set of cloud layers for all cards; setting replaces the whole set, and reading returns
 * a copy.
 */
#include "game/gameplay/CloudCardComponent.h"

namespace
{
CloudLayers sharedLayers{};
}  // namespace

CloudCardComponent::CloudCardComponent(Actor* owner) : Component(owner) {}

CloudCardComponent::~CloudCardComponent() = default;

void CloudCardComponent::SetCloudLayers(const CloudLayers& layers)
{
    sharedLayers = layers;
}

CloudLayers CloudCardComponent::GetCloudLayers()
{
    return sharedLayers;
}
