#pragma once
#include <vector>

#include "engine/core/math/Vector3.h"

// A planned walk: node centres from the start's node on; found only when the goal's node was reached.
struct NavigationPath
{
    std::vector<CommonUtilities::Vector3<float>> points;
    bool found = false;
};
