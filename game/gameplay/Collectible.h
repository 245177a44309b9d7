#pragma once
#include <cstdint>

#include "engine/core/math/Vector3.h"
#include "engine/world/Component.h"

// A scrap pickup. The collectible manager numbers it, records it when it is taken and releases it from the
// chest or enemy that holds it; its own flight and pickup behaviour comes with the gameplay layer.
class Collectible : public Component
{
public:
    explicit Collectible(Actor* owner);
    ~Collectible() override;

    // Where a release placed it and the direction (radians) it is launched in.
    void SetDropOrigin(const CommonUtilities::Vector3<float>& position, float yaw);

    std::uint16_t id = 0;
    bool collected = false;
    // Set together when a chest or enemy releases it, so that its next update launches it.
    bool dropping = false;
    bool launchPending = false;
    CommonUtilities::Vector3<float> dropOrigin;
    float dropYaw = 0.0f;
};
