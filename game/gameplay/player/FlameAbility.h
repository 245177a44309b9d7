#pragma once
#include <memory>

#include "game/gameplay/player/PlayerAbility.h"

namespace Kiv
{
class ConvexMesh;
class VFXActor;
}  // namespace Kiv

// The flame attack: a press of the flame key burns for one second. It shows the flame effect at the hand
// socket, carried along with the player's horizontal velocity, and sweeps a cone in front of the player
// that defeats the enemy and breaks the chest it meets.
class FlameAbility final : public PlayerAbility
{
public:
    static constexpr unsigned AttackSound = 5;
    static constexpr float DurationSeconds = 1.0f;
    static constexpr float ConeAhead = 50.0f;
    static constexpr float ConeUp = 100.0f;
    static constexpr float ConeSweepLength = 1.0f;
    static constexpr float EffectVelocityFactor = 3.0f;
    static constexpr const char* ConeMesh = "Meshes/TestMeshes/VFX_Test_Cone2.fbx";

    FlameAbility() : PlayerAbility(AbilityKind::Flame, true) {}

    bool CanActivate(const AbilityContext& context) override;
    bool CanRunWith(const PlayerAbility& running) const override;
    void Activate(const AbilityContext& context) override;
    void Update(const AbilityContext& context, float deltaSeconds) override;
    void Deactivate(const AbilityContext& context) override;
    AbilityKind GetKind() const override { return AbilityKind::Flame; }

    float GetRemaining() const { return remaining; }
    Kiv::VFXActor* GetEffect() const { return effect; }

private:
    // The cone's hull, cooked on the first attack (the libraries cache it for the process).
    const Kiv::ConvexMesh* Cone();
    void ConeHitTest(Actor& player);
    void MatchEffectVelocity(Actor& player);

    float duration = DurationSeconds;
    float remaining = DurationSeconds;
    Kiv::VFXActor* effect = nullptr;
    std::shared_ptr<const Kiv::ConvexMesh> cone;
};
