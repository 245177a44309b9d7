#pragma once

namespace Kiv
{
// Surface response of a shape. Frictions and restitutions of two touching shapes are averaged.
struct PhysicsMaterial
{
    float staticFriction = 0.5f;
    float dynamicFriction = 0.5f;
    float restitution = 0.6f;
};
}  // namespace Kiv
