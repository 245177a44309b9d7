#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/math/Vector3.h"

class Actor;

// What actors draw, gathered over their meshes' vertices and triangles in the world (a model's own bounds
// always hold its origin, which for a ship piece is the point the mended ship turns about, metres above the
// wreck it draws; an actor that draws nothing counts by its position): their box, their triangles, and how
// they spread across the ground.
class DrawnShape
{
public:
    using Vec3 = CommonUtilities::Vector3<float>;
    using Triangle = std::array<std::uint32_t, 3>;  // indices into Points()

    void Add(Actor& actor);

    bool Empty() const { return points.empty(); }
    Vec3 Middle() const { return (lowest + highest) * 0.5f; }
    // Half the box's diagonal.
    float HalfSize() const { return 0.5f * (highest - lowest).Length(); }
    const std::vector<Vec3>& Points() const { return points; }
    const std::vector<Triangle>& Triangles() const { return triangles; }

    // The way across the ground along which the points spread least: square to the way a hull lies along.
    Vec3 Across() const;

private:
    void Add(const Vec3& p);

    std::vector<Vec3> points;
    std::vector<Triangle> triangles;
    Vec3 lowest;
    Vec3 highest;
    double sumX = 0.0;
    double sumZ = 0.0;
    double sumXX = 0.0;
    double sumXZ = 0.0;
    double sumZZ = 0.0;
};
