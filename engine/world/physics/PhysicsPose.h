#pragma once
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"

namespace Kiv
{
// A rigid transform as the physics world keeps it: a unit rotation and a position, no scale.
struct PhysicsPose
{
    CommonUtilities::Quaternion<float> rotation;
    CommonUtilities::Vector3<float> position;
};

// Rows 0 to 2 are normalised (a zero row stays zero) and read as the rotated axes; row 3 is the position.
// Any scale in the matrix is dropped.
PhysicsPose MatrixToPose(const CommonUtilities::Matrix4x4<float>& matrix);

// Rows right, up, forward are the pose's rotated axes, row 3 its position. The result carries no scale.
CommonUtilities::Matrix4x4<float> PoseToMatrix(const PhysicsPose& pose);

// The lengths of rows 0 to 2.
CommonUtilities::Vector3<float> ScaleOfMatrix(const CommonUtilities::Matrix4x4<float>& matrix);
}  // namespace Kiv
