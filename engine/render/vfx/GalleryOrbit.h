#pragma once
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"

// The circle a ribbon effect flies around its gallery cell, so that it leaves a trail.
struct GalleryOrbit
{
    CommonUtilities::Matrix4x4<float> transform;  // followed by the effect
    CommonUtilities::Vector3<float> centre;
    float radius = 150.0f;
    float speed = 80.0f;  // degrees per second
    float angle = 0.0f;   // degrees
};
