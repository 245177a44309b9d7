#pragma once
#include <memory>
#include <vector>

#include "engine/world/physics/ControllerDesc.h"

namespace Kiv
{
class CapsuleController;
class PhysicsScene;

// Owns the character controllers of one scene; they go away with it.
class ControllerManager
{
public:
    explicit ControllerManager(PhysicsScene& scene);
    ~ControllerManager();
    ControllerManager(const ControllerManager&) = delete;
    ControllerManager& operator=(const ControllerManager&) = delete;

    // Null for a capsule without size (radius or height not positive, or not finite).
    CapsuleController* CreateController(const ControllerDesc& desc);
    std::size_t GetControllerCount() const { return controllers.size(); }

private:
    PhysicsScene& scene;
    std::vector<std::unique_ptr<CapsuleController>> controllers;
};
}  // namespace Kiv
