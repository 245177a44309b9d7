#pragma once
#include <cstdint>

// Kind of a pin: exec pins carry the flow of execution, data pins carry values. The link rule treats
// any kind other than Exec as data.
enum class PinKind : std::uint8_t
{
    Exec = 0,
    Data = 1,
};

enum class PinDirection : std::uint8_t
{
    Input = 0,
    Output = 1,
};
