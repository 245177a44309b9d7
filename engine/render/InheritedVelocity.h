#pragma once

// The velocity an effect actor hands down to its emitters.
struct InheritedVelocity
{
    bool enabled = false;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};
