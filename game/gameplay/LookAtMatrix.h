#pragma once
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"

// The pose at eye looking at target: rows right, up, forward and eye. forward = normalise(target - eye),
// right = normalise(up x forward), up' = forward x right. Right and up' are normalised so that a pitched
// view is not squashed; a zero vector stays zero.
CommonUtilities::Matrix4x4<float> LookAtMatrix(const CommonUtilities::Vector3<float>& eye,
                                               const CommonUtilities::Vector3<float>& target,
                                               const CommonUtilities::Vector3<float>& up);
