#pragma once
#include <cstdint>

#include "engine/world/Component.h"

// A breakable chest. The charge and flame break it: it releases its collectibles, stops colliding and plays
// its breaking animation. Its fade timer then counts down from 2; at or below zero the chest is fading out
// (the scene rendering draws it fainter) at double rate until the timer reaches -4, when the actor goes.
class ChestComponent : public Component
{
public:
    static constexpr float FadeStartSeconds = 2.0f;
    static constexpr float FadeEndSeconds = -4.0f;
    static constexpr std::uint32_t BreakSound = 31;

    explicit ChestComponent(Actor* owner);
    ~ChestComponent() override;

    // Keeps fading outside the view.
    void CulledUpdate(float deltaSeconds) override;
    void Update(float deltaSeconds) override;
    // Not guarded: a second call repeats the steps (the manager has nothing left to release).
    void Break();

    float fadeTimer = FadeStartSeconds;
    bool broken = false;
    bool fading = false;
};
