#pragma once
#include <cmath>

namespace Kiv::Vui
{
// An affine 2-D transform laid out as cairo's matrix: a point (x, y) maps to
// (xx * x + xy * y + x0, yx * x + yy * y + y0).
struct Transform2D
{
    double xx = 1.0;
    double yx = 0.0;
    double xy = 0.0;
    double yy = 1.0;
    double x0 = 0.0;
    double y0 = 0.0;

    static Transform2D Scale(double sx, double sy) { return {sx, 0.0, 0.0, sy, 0.0, 0.0}; }
    static Transform2D Translation(double tx, double ty) { return {1.0, 0.0, 0.0, 1.0, tx, ty}; }

    // This transform applied after `inner` (the point goes through `inner` first).
    Transform2D After(const Transform2D& inner) const
    {
        return {xx * inner.xx + xy * inner.yx,      yx * inner.xx + yy * inner.yx,
                xx * inner.xy + xy * inner.yy,      yx * inner.xy + yy * inner.yy,
                xx * inner.x0 + xy * inner.y0 + x0, yx * inner.x0 + yy * inner.y0 + y0};
    }

    void Apply(double& x, double& y) const
    {
        const double px = x;
        x = xx * px + xy * y + x0;
        y = yx * px + yy * y + y0;
    }

    double Determinant() const { return xx * yy - xy * yx; }
    // A transform that flattens the plane (or holds a NaN) cannot be drawn with nor inverted.
    bool IsInvertible() const
    {
        const double det = Determinant();
        return std::isfinite(det) && det != 0.0 && std::isfinite(x0) && std::isfinite(y0);
    }
    // Only for invertible transforms.
    Transform2D Inverse() const
    {
        const double inv = 1.0 / Determinant();
        Transform2D r{yy * inv, -yx * inv, -xy * inv, xx * inv, 0.0, 0.0};
        r.x0 = -(r.xx * x0 + r.xy * y0);
        r.y0 = -(r.yx * x0 + r.yy * y0);
        return r;
    }

    bool operator==(const Transform2D&) const = default;
};
}  // namespace Kiv::Vui
