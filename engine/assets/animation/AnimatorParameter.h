#pragma once
#include <cstdint>
#include <string>

// A parameter a state machine's conditions use, as its file declares it. TypeID: 0 trigger, 1 bool,
// 2 int, 3 float; the animator makes table entries for those four kinds only.
struct AnimatorParameter
{
    std::string Name;
    std::int32_t TypeID = 0;
};
