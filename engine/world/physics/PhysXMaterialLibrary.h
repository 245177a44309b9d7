#pragma once
#include <string>
#include <unordered_map>

namespace Kiv
{
struct PhysicsMaterial;

// Physics materials by name. The materials belong to the physics service.
class PhysXMaterialLibrary
{
public:
    PhysXMaterialLibrary();

    // The stored material; an unknown name gets the physics service's default material, which is then
    // remembered under that name. Null when there is no physics service (nothing is remembered then).
    const PhysicsMaterial* GetMaterial(const std::string& name);
    // Stores the material unless the name is taken; true when stored.
    bool AddMaterial(const std::string& name, const PhysicsMaterial* material);
    bool Contains(const std::string& name) const { return materials.contains(name); }
    std::size_t Size() const { return materials.size(); }

private:
    std::unordered_map<std::string, const PhysicsMaterial*> materials;
};
}  // namespace Kiv
