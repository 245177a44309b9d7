/*
 * Inverts, builds and takes apart 4x4 transforms whose first three rows hold the right, up and
 * forward axes and whose last row holds the position. Compose multiplies the scale into the axis
 * rows, and Decompose measures and normalises those same rows to get it back, so the two must
 * agree on layout and signs. RotateY and LookAt change the matrix in place and keep its position.
 */
#include "engine/core/math/Matrix4x4.h"

#include "engine/core/math/FastMath.h"

namespace CommonUtilities
{
template <typename T>
Matrix4x4<T> Matrix4x4<T>::GetInverse() const
{
    const std::array<T, 16>& a = m;
    // Holds the transposed cofactors, filled a column at a time, until the loop at the end divides
    // them by the determinant.
    std::array<T, 16> inv{};
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];

    // The first row times the first column of cofactors is the determinant. With a scale of 2 on
    // three axes, inv[0] is 4 and det is 8, so the first element ends as 0.5.
    const T det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // A zero determinant means there is no inverse to divide out; the caller gets a
    // default-constructed matrix and no other signal.
    if (det == T(0))
    {
        return Matrix4x4{};
    }
    const T invDet = T(1) / det;
    for (T& value : inv)
    {
        value *= invDet;
    }
    return Matrix4x4(inv);
}

template <typename T>
Matrix4x4<T> Matrix4x4<T>::CreateRotationAroundX(T angle)
{
    const T c = std::cos(angle);
    const T s = std::sin(angle);
    // Angles are in radians. At a quarter turn the second row becomes (0, 0, 1), so a positive
    // angle carries y towards z.
    return Matrix4x4({T(1), 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, T(1)});
}

template <typename T>
Matrix4x4<T> Matrix4x4<T>::CreateRotationAroundY(T angle)
{
    const T c = std::cos(angle);
    const T s = std::sin(angle);
    // The minus sits in the first row here, which makes a positive angle carry z towards x.
    return Matrix4x4({c, 0, -s, 0, 0, T(1), 0, 0, s, 0, c, 0, 0, 0, 0, T(1)});
}

template <typename T>
void Matrix4x4<T>::RotateY(T angle)
{
    // Saved before the product and put back after it, so that only the axes turn and the object
    // stays in place.
    const Vector3<T> position = GetPosition();
    *this *= CreateRotationAroundY(angle);
    SetPosition(position);
}

template <typename T>
void Matrix4x4<T>::LookAt(const Vector3<T>& target)
{
    const Vector3<T> forward = (target - GetPosition()).GetNormalized();
    // The world's up crossed with the forward axis.
    const Vector3<T> right = Vector3<T>{forward.z, T(0), -forward.x}.GetNormalized();
    // Forward and right are already unit length and perpendicular, so their cross product needs no
    // normalising. Forward (0, 0, 1) gives right (1, 0, 0) and up (0, 1, 0).
    const Vector3<T> up = forward.Cross(right);
    // The axis rows are overwritten, so any scale the matrix held is lost.
    SetRow(0, {right.x, right.y, right.z, T(0)});
    SetRow(1, {up.x, up.y, up.z, T(0)});
    SetRow(2, {forward.x, forward.y, forward.z, T(0)});
    (*this)(3, 3) = T(1);
}

template <typename T>
Matrix4x4<T> Matrix4x4<T>::CreateRotationAroundZ(T angle)
{
    const T c = std::cos(angle);
    const T s = std::sin(angle);
    return Matrix4x4({c, s, 0, 0, -s, c, 0, 0, 0, 0, T(1), 0, 0, 0, 0, T(1)});
}

template <typename T>
Matrix4x4<T> Matrix4x4<T>::Compose(const Vector3<T>& s, const Quaternion<T>& q, const Vector3<T>& t)
{
    const T w = q.w, x = q.x, y = q.y, z = q.z;
    // These rows form a pure rotation only for a unit quaternion. With w = z = sqrt(1/2), r0 is
    // (0, -1, 0); Decompose relies on these signs.
    const Vector3<T> r0{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)};
    const Vector3<T> r1{2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)};
    const Vector3<T> r2{2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)};
    return Matrix4x4({s.x * r0.x, s.x * r0.y, s.x * r0.z, 0, s.y * r1.x, s.y * r1.y, s.y * r1.z, 0,
                      s.z * r2.x, s.z * r2.y, s.z * r2.z, 0, t.x, t.y, t.z, T(1)});
}

template <typename T>
void Matrix4x4<T>::Decompose(const Matrix4x4& M, Vector3<T>& scale, Quaternion<T>& rotation,
                             Vector3<T>& translation)
{
    translation = M.GetPosition();

    // Row lengths use the bare estimate (a fast approximate length); rows are then normalised the same
    // way Vector3::Normalize does it.
    auto fastLength = [](const Vector3<T>& row) -> T
    { return static_cast<T>(FastSqrt(row.x * row.x + row.y * row.y + row.z * row.z)); };
    const Vector3<T> a = M.GetRight().GetNormalized();
    const Vector3<T> b = M.GetUp().GetNormalized();
    const Vector3<T> c = M.GetForward().GetNormalized();
    // Lengths carry no sign, so a scale of -2 given to Compose comes back as about 2.
    scale = {fastLength(M.GetRight()), fastLength(M.GetUp()), fastLength(M.GetForward())};

    // For a pure rotation the trace is 4w² - 1, so S below equals 4w. Identity has trace 3 and S
    // 4, giving w = 1.
    const T trace = a.x + b.y + c.z;
    if (trace > 0)
    {
        const T S = 2 * std::sqrt(trace + 1);
        rotation = {S / 4, (c.y - b.z) / S, (a.z - c.x) / S, (b.x - a.y) / S};
    }
    else if (a.x > b.y && a.x > c.z)
    {
        // Here w may be near 0, so the largest diagonal element picks the component to divide by
        // instead. A half turn around x has diagonal (1, -1, -1), so S is 4 and x is 1.
        const T S = 2 * std::sqrt(1 + a.x - b.y - c.z);
        rotation = {(c.y - b.z) / S, S / 4, (a.y + b.x) / S, (a.z + c.x) / S};
    }
    else if (b.y > c.z)
    {
        const T S = 2 * std::sqrt(1 + b.y - a.x - c.z);
        rotation = {(a.z - c.x) / S, (a.y + b.x) / S, S / 4, (b.z + c.y) / S};
    }
    else
    {
        const T S = 2 * std::sqrt(1 + c.z - a.x - b.y);
        rotation = {(b.x - a.y) / S, (a.z + c.x) / S, (b.z + c.y) / S, S / 4};
    }
}

// The member templates above are defined in a source file, so other files can link only against
// the types instantiated here.
template class Matrix4x4<float>;
}  // namespace CommonUtilities
