#pragma once
#include "game/gameplay/player/AbilityContext.h"
#include "game/gameplay/player/PlayerStateComponent.h"

// One of the player's abilities. The ability decides when it wants to start and what it tolerates beside
// it; PlayerAbilityComponent only applies the answers in a fixed order.
class PlayerAbility
{
public:
    PlayerAbility(AbilityKind kind, bool unlocked) : kind(kind), unlocked(unlocked) {}
    PlayerAbility(const PlayerAbility&) = delete;
    PlayerAbility& operator=(const PlayerAbility&) = delete;
    virtual ~PlayerAbility() = default;

    // The ability wants to start now.
    virtual bool CanActivate(const AbilityContext& context) = 0;
    // This ability, as a candidate, may start while running runs.
    virtual bool CanRunWith(const PlayerAbility& running) const = 0;
    virtual void Activate(const AbilityContext& context) = 0;
    // One frame of the running ability; it ends itself by calling its own Deactivate.
    virtual void Update(const AbilityContext& context, float deltaSeconds) = 0;
    virtual void Deactivate(const AbilityContext& context) = 0;
    virtual AbilityKind GetKind() const { return kind; }

    bool IsActive() const { return active; }
    bool IsUnlocked() const { return unlocked; }
    void SetUnlocked(bool value) { unlocked = value; }

protected:
    bool active = false;
    AbilityKind kind;
    bool unlocked;
};
