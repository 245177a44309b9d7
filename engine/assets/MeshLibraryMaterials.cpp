#include "engine/assets/AssetRoots.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Material.h"

namespace Kiv
{
namespace
{
constexpr const char* DefaultMaterialName = "M_Default";
}  // namespace

void MeshLibrary::LoadDefaultMaterial()
{
    // A missing file still leaves a material in place: a freshly made one.
    auto material = std::make_shared<Material>();
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    graphics.LoadMaterial(ResolveAssetPath("Materials/M_Default.json").string(), *material);
    myMaterials.insert_or_assign(DefaultMaterialName, material);
    graphics.RegisterMaterial(material);
    myDefaultMaterialLoaded = true;
}

std::shared_ptr<Material> MeshLibrary::GetMaterial(const std::string& name)
{
    const auto defaultMaterial = [this]() -> std::shared_ptr<Material>
    {
        const auto found = myMaterials.find(DefaultMaterialName);
        return found != myMaterials.end() ? found->second : nullptr;
    };
    if (const auto found = myMaterials.find(name); found != myMaterials.end())
    {
        return found->second ? found->second : defaultMaterial();
    }

    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    auto material = std::make_shared<Material>();
    if (!graphics.LoadMaterial(ResolveAssetPath(name + ".json").string(), *material))
    {
        // The name itself as a path, unresolved: relative names open against the working directory.
        material = std::make_shared<Material>();
        if (!graphics.LoadMaterial(name, *material))
        {
            // Remembered as failed, so its files are not read again.
            myMaterials.insert_or_assign(name, nullptr);
            if (!myDefaultMaterialLoaded)
            {
                LoadDefaultMaterial();
            }
            return defaultMaterial();
        }
    }
    myMaterials.emplace(name, material);
    graphics.RegisterMaterial(material);
    return material;
}
}  // namespace Kiv
