/*
 * Builds a Bullet hull from a point list and keeps both.
 */
#include "engine/world/physics/ConvexMesh.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>

namespace Kiv
{
ConvexMesh::ConvexMesh(std::vector<CommonUtilities::Vector3<float>> hullPoints)
    : points(std::move(hullPoints)), shape(std::make_unique<btConvexHullShape>())
{
    for (const auto& p : points)
    {
        // False puts off the bounds update, so recalcLocalAabb must follow the last point.
        shape->addPoint(btVector3(p.x, p.y, p.z), false);
    }
    shape->recalcLocalAabb();
}

ConvexMesh::~ConvexMesh() = default;
}  // namespace Kiv
