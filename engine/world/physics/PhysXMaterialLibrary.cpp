/*
 * Looks materials up by name in a map of borrowed pointers. A miss stores the default material
 * under that name, so a later AddMaterial for the same name returns false; named materials have to
 * be added before they are first asked for.
 */
#include "engine/world/physics/PhysXMaterialLibrary.h"

#include "engine/core/ServiceRegistry.h"
#include "engine/world/physics/PhysicsInterface.h"

namespace Kiv
{
PhysXMaterialLibrary::PhysXMaterialLibrary() = default;

const PhysicsMaterial* PhysXMaterialLibrary::GetMaterial(const std::string& name)
{
    if (const auto it = materials.find(name); it != materials.end())
    {
        return it->second;
    }
    PhysicsInterface* physics = ServiceRegistry::Get<PhysicsInterface>();
    const PhysicsMaterial* fallback = physics != nullptr ? physics->GetDefaultMaterial() : nullptr;
    if (fallback != nullptr)
    {
        materials.emplace(name, fallback);
    }
    return fallback;
}

bool PhysXMaterialLibrary::AddMaterial(const std::string& name, const PhysicsMaterial* material)
{
    return materials.emplace(name, material).second;
}
}  // namespace Kiv
