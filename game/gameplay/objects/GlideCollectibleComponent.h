#pragma once
#include "game/gameplay/objects/Collectible.h"

// The glide unlock: a collectible (the collectible manager gives it id 999) whose pickup unlocks the
// player's glide and tells the interface.
class GlideCollectibleComponent : public Collectible
{
public:
    static constexpr std::uint32_t UnlockSound = 33;

    explicit GlideCollectibleComponent(Actor* owner);
    ~GlideCollectibleComponent() override;

    void OnCollected() override;
};
