#pragma once
#include <cstdint>

namespace Kiv
{
// The value of one input action as its callback receives it, and the payload of every input event.
struct InputValue
{
    std::uint8_t device = 0;  // 0 keyboard, 1 mouse, 2 gamepad
    std::int32_t word = -1;   // always -1
    float x = 0.0f;
    float y = 0.0f;
    std::uint8_t state = 0;  // 1 pressed, 2 released, 0 for axis actions
};
}  // namespace Kiv
