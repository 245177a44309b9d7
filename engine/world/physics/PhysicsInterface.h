#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "engine/core/math/Vector3.h"
#include "engine/world/physics/ControllerDesc.h"
#include "engine/world/physics/RigidActorDesc.h"

namespace Kiv
{
class CapsuleController;
class ConvexMesh;
class PhysicsScene;
class RigidActor;
class SimulationEventCallback;
class TriangleMesh;
struct PhysicsMaterial;

// The engine's gateway to the physics world: named scenes (one active), the fixed step, bodies and
// character controllers in the active scene, mesh cooking and the physics materials. Centimetres and
// seconds. Every operation does nothing (or answers null or false) before Initialize.
class PhysicsInterface
{
public:
    PhysicsInterface(float toleranceLength, float toleranceSpeed);
    ~PhysicsInterface();
    PhysicsInterface(const PhysicsInterface&) = delete;
    PhysicsInterface& operator=(const PhysicsInterface&) = delete;

    // Starts the physics world, registers the Kiv::GeometryLibrary service (unless one is registered) and
    // loads "Configuration/PhysicsMaterials.json" when it exists. Runs once.
    void Initialize();
    bool IsInitialized() const { return impl != nullptr; }

    // Creates and stores a scene under the name; an existing name returns its scene. Not made active.
    PhysicsScene* CreateScene(const std::string& name);
    // An unknown name changes nothing.
    void SetActiveScene(const std::string& name);
    // False for an unknown name; else frees the scene with its bodies and controllers.
    bool DestroyScene(const std::string& name);
    // Advances the active scene once by dt, then writes moved bodies back and reports trigger pairs.
    void Step(float dt);

    PhysicsScene* GetActiveScene() const;
    PhysicsScene* FindScene(const std::string& name) const;
    const PhysicsMaterial* GetDefaultMaterial() const;
    // From Kiv::PhysXMaterialLibrary; the default material without that service.
    const PhysicsMaterial* GetMaterial(const std::string& name) const;
    // Owned by the service; null without implementation.
    const PhysicsMaterial* CreateMaterial(float staticFriction, float dynamicFriction, float restitution);

    RigidActor* CreateRigidActor(const RigidActorDesc& desc);
    CapsuleController* CreateController(const ControllerDesc& desc);

    // 4 to 255 points spanning all three axes; null otherwise.
    std::shared_ptr<const ConvexMesh> CookConvexMesh(
        std::span<const CommonUtilities::Vector3<float>> positions);
    // 1 to 8192 vertices, a non-empty index list in threes, every index in range; null otherwise.
    std::shared_ptr<const TriangleMesh> CookTriangleMesh(
        std::span<const CommonUtilities::Vector3<float>> positions, std::span<const std::uint32_t> indices);

    // Reads the materials file into Kiv::PhysXMaterialLibrary; false without that service, for a file that
    // cannot be opened or parsed, or without a "Materials" array.
    bool LoadMaterials(const std::filesystem::path& path);
    const std::filesystem::path& GetMaterialsPath() const { return materialsPath; }

    SimulationEventCallback* GetSimulationEventCallback() const;

private:
    struct Impl;

    float toleranceLength;
    float toleranceSpeed;
    std::unique_ptr<Impl> impl;
    std::filesystem::path materialsPath;
};
}  // namespace Kiv
