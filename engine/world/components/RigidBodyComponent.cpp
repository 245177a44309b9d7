/*
 * Turns a PhysX record into one body in the physics scene and afterwards moves that body for
 * gameplay code. Init fills a descriptor step by step, from the shape, any cooked mesh, the
 * numbers, the material and the pose, and gives up before creating anything when a step fails, so
 * body stays null. Later calls test body first, and those that move it refresh cachedPose, which
 * GetTransform reads. SetPosition stores a request that the next Update applies to the body and
 * then the actor; the other movers act on the body at once.
 */
#include "engine/world/components/RigidBodyComponent.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/world/Actor.h"
#include "engine/world/physics/GeometryLibrary.h"
#include "engine/world/physics/PhysicsInterface.h"
#include "engine/world/physics/PhysicsPose.h"
#include "engine/world/physics/RigidActor.h"

namespace
{
// Primitive shapes are turned by -90 degrees about y, which undoes the turn the level format gives them.
CommonUtilities::Matrix4x4<float> PrimitiveTurn()
{
    // In single precision this is about -4.37e-8, not 0, the same cosine ConvertEditorTransform
    // uses for its opposite turn.
    const float c = std::cos(-1.5707964f);
    return CommonUtilities::Matrix4x4<float>({c, 0, 1, 0, 0, 1, 0, 0, -1, 0, c, 0, 0, 0, 0, 1});
}

std::string RelativeToAssetRoot(const std::string& meshName)
{
    // The error overloads do not throw; a path that cannot be resolved comes back empty. Both
    // paths are made canonical first, so links and ".." parts do not upset the comparison.
    std::error_code error;
    const std::filesystem::path mesh = std::filesystem::weakly_canonical(meshName, error);
    const std::filesystem::path root = std::filesystem::weakly_canonical(EngineAssetRoot, error);
    return mesh.lexically_relative(root).string();
}
}  // namespace

RigidBodyComponent::RigidBodyComponent(Actor* owner) : Component(owner) {}

RigidBodyComponent::~RigidBodyComponent() = default;

Kiv::GeometryLibrary& RigidBodyComponent::GetMeshCache()
{
    static Kiv::GeometryLibrary cache;
    return cache;
}

void RigidBodyComponent::Init(const ComponentRecord& record)
{
    if (record.kind == PhysXBodyKind)
    {
        // The cast gives null when a record carries the PhysX kind but is of another type, and the
        // overload returns on null.
        Init(dynamic_cast<const PhysXComponentRecord*>(&record));
    }
}

void RigidBodyComponent::Init(const PhysXComponentRecord* record)
{
    if (record == nullptr)
    {
        return;
    }
    Kiv::RigidActorDesc desc;
    desc.actorType = record->actorType;
    desc.geometryType = record->geometryType;
    const bool mesh = record->geometryType == PhysXGeometryType::ConvexMesh ||
                      record->geometryType == PhysXGeometryType::TriangleMesh;
    if (!mesh)
    {
        desc.name = "PhysXPrimitive";
    }
    else
    {
        Kiv::MeshLibrary* library = Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>();
        if (library == nullptr)
        {
            return;
        }
        // The shared pointer is held to the end of the function, so the mesh stays alive while its
        // shape is cooked.
        const std::shared_ptr<Mesh> source = library->GetMesh(ResolveAssetPath(record->mesh).string());
        if (source == nullptr)
        {
            return;
        }
        desc.name = RelativeToAssetRoot(source->name);
        if (record->geometryType == PhysXGeometryType::ConvexMesh)
        {
            desc.convexMesh = GetMeshCache().GetConvexMesh(*source);
        }
        else
        {
            desc.triangleMesh = GetMeshCache().GetTriangleMesh(*source);
        }
        // Just one of the two was asked for above, so both being null means cooking gave nothing.
        if (desc.convexMesh == nullptr && desc.triangleMesh == nullptr)
        {
            return;
        }
    }
    Kiv::PhysicsInterface* physics = Kiv::ServiceRegistry::Get<Kiv::PhysicsInterface>();
    if (physics == nullptr)
    {
        return;
    }
    desc.density = record->density;
    desc.useGravity = record->useGravity;
    desc.boxHalfExtents = {record->boxSize[0], record->boxSize[1], record->boxSize[2]};
    desc.radius = record->radius;
    desc.halfHeight = record->halfHeight;
    desc.material = physics->GetMaterial(std::string(record->physicsMaterial));
    if (owner != nullptr)
    {
        // Mesh shapes take their scale from this matrix; primitive sizes come from the record alone.
        desc.pose = mesh ? owner->transform : PrimitiveTurn() * owner->transform;
    }
    desc.owner = owner;
    // Unknown (4) lies past Trigger (3), so it leaves the member at its default, Static.
    if (static_cast<std::uint8_t>(desc.actorType) <= static_cast<std::uint8_t>(PhysXActorType::Trigger))
    {
        actorType = desc.actorType;
    }
    body = physics->CreateRigidActor(desc);
    if (body != nullptr)
    {
        CachePose();
    }
}

void RigidBodyComponent::CachePose()
{
    // Callers check body first; this reads through it without a test.
    cachedPose = Kiv::PoseToMatrix(body->GetGlobalPose());
}

void RigidBodyComponent::Update(float)
{
    if (!positionPending)
    {
        return;
    }
    if (body != nullptr)
    {
        Kiv::PhysicsPose pose = body->GetGlobalPose();
        // Only the position is replaced, so the rotation the simulation has reached is kept.
        pose.position = pendingPosition;
        body->SetGlobalPose(pose, true);
        CachePose();
    }
    positionPending = false;
    if (owner != nullptr)
    {
        // The actor is moved even when there is no body.
        owner->transform.SetPosition(pendingPosition);
    }
}

void RigidBodyComponent::SetPosition(const CommonUtilities::Vector3<float>& position)
{
    pendingPosition = position;
    positionPending = true;
}

void RigidBodyComponent::SetGlobalPosition(const CommonUtilities::Vector3<float>& position)
{
    if (body == nullptr)
    {
        return;
    }
    Kiv::PhysicsPose pose = body->GetGlobalPose();
    pose.position = position;
    // The actor's transform is left alone here, and a position still pending from SetPosition
    // replaces this one at the next Update.
    body->SetGlobalPose(pose, true);
    CachePose();
}

void RigidBodyComponent::SetTransform(const CommonUtilities::Matrix4x4<float>& transform)
{
    if (body == nullptr)
    {
        return;
    }
    body->SetGlobalPose(Kiv::MatrixToPose(transform), true);
    CachePose();
}

void RigidBodyComponent::SetCollisionEnabled(bool enabled)
{
    if (body != nullptr)
    {
        body->SetCollisionEnabled(enabled);
    }
}

void RigidBodyComponent::SetReportsTriggers(bool on)
{
    if (body != nullptr)
    {
        body->SetReportsTriggers(on);
    }
}
