#pragma once
#include "engine/core/audio/AudioHandle.h"
#include "game/gameplay/player/PlayerAbility.h"

// The glide: a second jump press in the air starts a slow descent with a looping sound; landing, the
// charge, the cancel key or another jump press end it. The descent itself is the movement component's.
class GlideAbility final : public PlayerAbility
{
public:
    static constexpr unsigned ActivateSound = 11;
    static constexpr unsigned LoopSound = 12;
    // Still rising faster than this, a jump press in the coyote window may glide.
    static constexpr float RisingSpeed = 1.0f;

    GlideAbility();
    ~GlideAbility() override;

    bool CanActivate(const AbilityContext& context) override;
    bool CanRunWith(const PlayerAbility& running) const override;
    void Activate(const AbilityContext& context) override;
    void Update(const AbilityContext& context, float deltaSeconds) override;
    void Deactivate(const AbilityContext& context) override;
    AbilityKind GetKind() const override { return AbilityKind::Glide; }

    const Kiv::AudioHandle& GetLoop() const { return loop; }

private:
    Kiv::AudioHandle loop;
};
