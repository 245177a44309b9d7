#include "game/gameplay/GlideCollectibleComponent.h"

GlideCollectibleComponent::GlideCollectibleComponent(Actor* owner) : Component(owner) {}

GlideCollectibleComponent::~GlideCollectibleComponent() = default;
