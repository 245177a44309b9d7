#pragma once
#include <cstdint>

#include "engine/core/math/Vector3.h"

class Actor;

// What the physics service and the character controllers report to an actor and its components.
struct CollisionInfo
{
    CommonUtilities::Vector3<float> point;      // world position of a controller hit
    CommonUtilities::Vector3<float> normal;     // surface normal at a controller hit
    CommonUtilities::Vector3<float> direction;  // motion direction of the controller at the hit
    float length = 0.0f;                        // motion length of the controller at the hit
    Actor* other = nullptr;
    std::uint8_t fromController = 0;
    std::uint8_t trigger = 0;
    std::uint8_t hitController = 0;
    std::uint8_t hitObstacle = 0;
    std::uint8_t hitShape = 0;
};
