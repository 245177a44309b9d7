#pragma once
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/world/physics/PhysXMaterialLibrary.h"
#include "engine/world/physics/PhysicsInterface.h"

namespace KivBench
{
// A benchmark's physics from a clean registry: the material library and the physics service with the
// engine's tolerances, initialised, with one new scene of that name as the active scene.
inline Kiv::PhysicsInterface* StartPhysics(const std::string& sceneName = "Bench")
{
    Kiv::ServiceRegistry::Clear();
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::PhysXMaterialLibrary>());
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::PhysicsInterface>(
        Kiv::Engine::PhysicsToleranceLength, Kiv::Engine::PhysicsToleranceSpeed));
    Kiv::PhysicsInterface* physics = Kiv::ServiceRegistry::Get<Kiv::PhysicsInterface>();
    physics->Initialize();
    physics->CreateScene(sceneName);
    physics->SetActiveScene(sceneName);
    return physics;
}
}  // namespace KivBench
