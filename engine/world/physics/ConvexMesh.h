#pragma once
#include <memory>
#include <span>
#include <vector>

#include "engine/core/math/Vector3.h"

class btConvexHullShape;

namespace Kiv
{
// A cooked convex hull (at most 255 points, unscaled). Shared by reference: bodies and the geometry
// cache each hold one, so clearing the cache never frees a hull a body still uses.
class ConvexMesh
{
public:
    explicit ConvexMesh(std::vector<CommonUtilities::Vector3<float>> hullPoints);
    ~ConvexMesh();
    ConvexMesh(const ConvexMesh&) = delete;
    ConvexMesh& operator=(const ConvexMesh&) = delete;

    const std::vector<CommonUtilities::Vector3<float>>& GetPoints() const { return points; }
    // The unscaled hull shape, for sweeps.
    btConvexHullShape& GetShape() const { return *shape; }

private:
    std::vector<CommonUtilities::Vector3<float>> points;
    std::unique_ptr<btConvexHullShape> shape;
};
}  // namespace Kiv
