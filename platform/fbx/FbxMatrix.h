#pragma once
#include <array>

namespace Kiv::Fbx
{
// A double-precision affine matrix used with row vectors (a point is multiplied on the left): rows 0 to 2
// are the scaled right, up and forward axes and row 3 the translation. A * B applies A first, then B.
struct Matrix
{
    std::array<std::array<double, 4>, 4> m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

    static Matrix FromTranslationRotationScaling(const std::array<double, 3>& translation,
                                                 const std::array<double, 4>& rotationWxyz,
                                                 const std::array<double, 3>& scaling);

    const std::array<double, 4>& GetRow(int row) const { return m[row]; }
    Matrix operator*(const Matrix& other) const;
    Matrix Transpose() const;
    // General inverse; a singular matrix gives the identity.
    Matrix Inverse() const;
};
}  // namespace Kiv::Fbx
