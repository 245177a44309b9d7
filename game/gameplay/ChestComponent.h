#pragma once
#include "engine/world/Component.h"

// A breakable chest. Its fade timer counts down from the break; once at or below zero the chest is fading
// out (the scene rendering draws it fainter) until the timer reaches -4. Breaking and fading come with the
// gameplay layer.
class ChestComponent : public Component
{
public:
    static constexpr float FadeStartSeconds = 2.0f;

    explicit ChestComponent(Actor* owner);
    ~ChestComponent() override;

    // Opens the chest: it releases what it holds and leaves the physics queries.
    void Break();

    float fadeTimer = FadeStartSeconds;
    bool broken = false;
    bool fading = false;
};
