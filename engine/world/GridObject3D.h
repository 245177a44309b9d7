#pragma once
#include "engine/core/math/Vector3.h"

class Actor;

// One box in the octree: the actor it stands for, the box centre and its full edge lengths.
struct GridObject3D
{
    Actor* actor = nullptr;
    CommonUtilities::Vector3<float> center;
    CommonUtilities::Vector3<float> size;
};
