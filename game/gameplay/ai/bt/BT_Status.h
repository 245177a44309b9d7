#pragma once
#include <cstdint>

// The result of one tick of a behaviour-tree node. None is what a node without behaviour answers.
enum class BT_Status : std::int32_t
{
    None = 0,
    Running = 1,
    Success = 2,
    Failure = 3,
};
