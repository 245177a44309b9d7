#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"
#include "engine/world/level/ComponentRecords.h"

class Actor;

namespace Kiv
{
class ConvexMesh;
class TriangleMesh;
struct PhysicsMaterial;

// The request of Kiv::PhysicsInterface::CreateRigidActor.
struct RigidActorDesc
{
    PhysXActorType actorType = PhysXActorType::Static;
    PhysXGeometryType geometryType = PhysXGeometryType::Box;
    // World transform; mesh shapes take their scale from its row lengths.
    CommonUtilities::Matrix4x4<float> pose;
    CommonUtilities::Vector3<float> boxHalfExtents;
    float radius = 0.0f;
    float halfHeight = 0.0f;
    std::shared_ptr<const ConvexMesh> convexMesh;
    std::shared_ptr<const TriangleMesh> triangleMesh;
    // Null means the default material.
    const PhysicsMaterial* material = nullptr;
    float density = 1.0f;
    bool useGravity = true;
    // Debug name; the body keeps a copy.
    std::string name;
    Actor* owner = nullptr;
};
}  // namespace Kiv
