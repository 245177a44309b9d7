#include "game/gameplay/Collectible.h"

Collectible::Collectible(Actor* owner) : Component(owner) {}

Collectible::~Collectible() = default;
