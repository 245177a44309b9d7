/*
 * Creates controllers from checked descriptions and owns them until the manager is destroyed.
 */
#include "engine/world/physics/ControllerManager.h"

#include <cmath>

#include "engine/world/physics/CapsuleController.h"
#include "engine/world/physics/PhysicsScene.h"

namespace Kiv
{
ControllerManager::ControllerManager(PhysicsScene& scene) : scene(scene) {}

ControllerManager::~ControllerManager()
{
    // Newest first, so each one leaves the world before the ones made earlier.
    while (!controllers.empty())
    {
        // A vector does not promise the order in which it destroys its elements, hence the
        // explicit loop.
        controllers.pop_back();
    }
}

CapsuleController* ControllerManager::CreateController(const ControllerDesc& desc)
{
    // A height of 0 is accepted and gives a sphere.
    const bool valid = std::isfinite(desc.radius) && std::isfinite(desc.height) && desc.radius > 0.0f &&
                       desc.height >= 0.0f && std::isfinite(desc.position.x) &&
                       std::isfinite(desc.position.y) && std::isfinite(desc.position.z);
    if (!valid)
    {
        return nullptr;
    }
    controllers.push_back(std::make_unique<CapsuleController>(scene, desc, scene.NextObjectId()));
    // The pointer stays valid when the vector grows, since only the owning pointers move.
    return controllers.back().get();
}
}  // namespace Kiv
