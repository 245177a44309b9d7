#pragma once

// a + (b - a) * t with t clamped to 0..1.
inline float LerpClamped(float a, float b, float t)
{
    const float clamped = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return a + (b - a) * clamped;
}
