/*
 * Builds, multiplies, transposes and inverts 4x4 matrices for row vectors. Each operation writes
 * to a fresh result and leaves its operands alone, so a matrix may be multiplied by itself.
 */
#include "platform/fbx/FbxMatrix.h"

#include <cmath>
#include <utility>

namespace Kiv::Fbx
{
// Scales, then rotates, then translates. The quaternion must have unit length, as it is not
// normalised here. A quarter turn about z (w and z both about 0.7071) with scaling 2 on x gives
// row 0 as {0, 2, 0}.
Matrix Matrix::FromTranslationRotationScaling(const std::array<double, 3>& translation,
                                              const std::array<double, 4>& rotationWxyz,
                                              const std::array<double, 3>& scaling)
{
    const double w = rotationWxyz[0], x = rotationWxyz[1], y = rotationWxyz[2], z = rotationWxyz[3];
    // Rows of the row-vector rotation matrix of a unit quaternion.
    const double rows[3][3] = {
        {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
        {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
        {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)},
    };
    Matrix result;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
        {
            result.m[r][c] = rows[r][c] * scaling[r];
        }
        result.m[r][3] = 0.0;
    }
    result.m[3] = {translation[0], translation[1], translation[2], 1.0};
    return result;
}

Matrix Matrix::operator*(const Matrix& other) const
{
    Matrix result;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            result.m[r][c] = m[r][0] * other.m[0][c] + m[r][1] * other.m[1][c] + m[r][2] * other.m[2][c] +
                             m[r][3] * other.m[3][c];
        }
    }
    return result;
}

Matrix Matrix::Transpose() const
{
    Matrix result;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            result.m[r][c] = m[c][r];
        }
    }
    return result;
}

Matrix Matrix::Inverse() const
{
    // Gauss-Jordan elimination with partial pivoting on [A | I].
    std::array<std::array<double, 8>, 4> a{};
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            a[r][c] = m[r][c];
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    }
    for (int col = 0; col < 4; ++col)
    {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
        {
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
            {
                pivot = r;
            }
        }
        // No usable pivot means the matrix is singular. The identity returned then looks like any
        // other result, so a caller that cares must check beforehand.
        if (std::fabs(a[pivot][col]) < 1e-300)
        {
            return Matrix{};
        }
        std::swap(a[col], a[pivot]);
        // Taken before the loop, which overwrites the pivot itself with 1.
        const double inv = 1.0 / a[col][col];
        for (double& v : a[col])
        {
            v *= inv;
        }
        // Clears the column above the pivot as well as below, so no back-substitution is needed.
        for (int r = 0; r < 4; ++r)
        {
            if (r != col && a[r][col] != 0.0)
            {
                // Copied first, because the loop sets a[r][col] to zero on its way.
                const double f = a[r][col];
                for (int c = 0; c < 8; ++c)
                {
                    a[r][c] -= f * a[col][c];
                }
            }
        }
    }
    // The left half is now the identity, and the right half holds the inverse.
    Matrix result;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            result.m[r][c] = a[r][c + 4];
        }
    }
    return result;
}
}  // namespace Kiv::Fbx
