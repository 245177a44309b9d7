/*
 * Owns the vertices and indices of a mesh and builds a Bullet tree shape over them. Bullet reads
 * the vectors in place, so they must not change or reallocate while the shape exists.
 */
#include "engine/world/physics/TriangleMesh.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

namespace Kiv
{
TriangleMesh::TriangleMesh(std::vector<CommonUtilities::Vector3<float>> vertexList,
                           std::vector<std::uint32_t> indexList)
    : vertices(std::move(vertexList)), indices(std::move(indexList))
{
    static_assert(sizeof(CommonUtilities::Vector3<float>) == 12, "positions are packed float triples");
    btIndexedMesh part;
    // Three indices make a triangle, so 36 give 12; one or two left over are ignored.
    part.m_numTriangles = static_cast<int>(indices.size() / 3);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices.data());
    part.m_triangleIndexStride = 3 * sizeof(std::uint32_t);
    part.m_numVertices = static_cast<int>(vertices.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices.data());
    part.m_vertexStride = sizeof(CommonUtilities::Vector3<float>);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    arrays = std::make_unique<btTriangleIndexVertexArray>();
    arrays->addIndexedMesh(part, PHY_INTEGER);
    // The flags ask for quantised tree bounds and for the tree to be built now.
    shape = std::make_unique<btBvhTriangleMeshShape>(arrays.get(), true, true);
}

TriangleMesh::~TriangleMesh()
{
    // The shape points at the arrays, so it goes first.
    shape.reset();
    arrays.reset();
}
}  // namespace Kiv
