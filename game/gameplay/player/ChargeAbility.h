#pragma once
#include "game/gameplay/player/PlayerAbility.h"

// The charge dash: runs while the charge key is held. Every frame it sweeps ahead of the player, defeats
// enemies and breaks chests once the charge has built up, bonks on them before that, and bonks on a wall
// met head-on. The dash itself is the movement component's.
class ChargeAbility final : public PlayerAbility
{
public:
    // Charge time the charge must exceed before a hit defeats or breaks instead of bonking.
    static constexpr float BuildUpSeconds = 0.1f;
    static constexpr float SweepRadius = 75.0f;
    static constexpr float SweepLength = 100.0f;
    static constexpr float SweepAhead = 50.0f;
    static constexpr float SweepUp = 50.0f;
    static constexpr float HitTrauma = 2.0f;
    static constexpr float WallRayUp = 100.0f;
    static constexpr float WallRayLength = 100.0f;
    // A wall bonks when its normal against the forward direction lies in [-1, HeadOnLimit).
    static constexpr float HeadOnLimit = -0.8f;
    static constexpr float StunSeconds = 1.0f;

    ChargeAbility() : PlayerAbility(AbilityKind::Charge, true) {}

    bool CanActivate(const AbilityContext& context) override;
    bool CanRunWith(const PlayerAbility& running) const override;
    void Activate(const AbilityContext& context) override;
    void Update(const AbilityContext& context, float deltaSeconds) override;
    void Deactivate(const AbilityContext& context) override;

private:
    void HitTest(PlayerStateComponent& state, Actor& player);
    // True when a static wall ahead bonked the player.
    bool WallTest(PlayerStateComponent* state, Actor& player);
};
