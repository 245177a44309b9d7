#include <exception>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/assets/RefusalRecording.h"
#include "engine/assets/RefusedFiles.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Material.h"

namespace Kiv
{
namespace
{
constexpr const char* DefaultMaterialName = "M_Default";

// Loads the material file; a file the JSON library refuses is named before its error goes on to the caller.
bool LoadNamingRefusal(GraphicsEngine& graphics, const std::filesystem::path& file, Material& material,
                       std::string* why)
{
    try
    {
        return graphics.LoadMaterial(file.string(), material, why);
    }
    catch (const std::exception& error)
    {
        RefusedFiles::Report("Material", file, error.what());
        throw;
    }
}
}  // namespace

void MeshLibrary::LoadDefaultMaterial()
{
    // A missing file still leaves a material in place: a freshly made one.
    auto material = std::make_shared<Material>();
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    RefusalRecording recording;
    const std::filesystem::path file = ResolveAssetPath("Materials/M_Default.json");
    std::string why;
    if (!LoadNamingRefusal(graphics, file, *material, &why) && FileExists(file))
    {
        RefusedFiles::Report("Material", file, why, "the default material stays blank");
    }
    myMaterials.insert_or_assign(DefaultMaterialName, material);
    KeepRefusals(DefaultMaterialName, recording);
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
        // Not read again: what its load refused is named again, once in this load, as that load named it.
        if (!myMaterialRefusals.empty())
        {
            if (const auto refused = myMaterialRefusals.find(name); refused != myMaterialRefusals.end())
            {
                RefusedFiles::NameAgain(refused->second);
            }
        }
        return found->second ? found->second : defaultMaterial();
    }

    // What the load names (the material, its shaders, its textures) is kept with it.
    RefusalRecording recording;
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    auto material = std::make_shared<Material>();
    const std::filesystem::path file = ResolveAssetPath(name + ".json");
    std::string why;
    if (!LoadNamingRefusal(graphics, file, *material, &why))
    {
        // The name itself as a path, unresolved: relative names open against the working directory.
        material = std::make_shared<Material>();
        if (!LoadNamingRefusal(graphics, name, *material, nullptr))
        {
            // A file that is there but was refused is named; a name without a file is not content that
            // can be mended, and stays quiet.
            if (FileExists(file))
            {
                RefusedFiles::Report("Material", file, why, "the default material stands in");
            }
            // Remembered as failed, so its files are not read again.
            myMaterials.insert_or_assign(name, nullptr);
            if (!myDefaultMaterialLoaded)
            {
                LoadDefaultMaterial();
            }
            KeepRefusals(name, recording);
            return defaultMaterial();
        }
    }
    myMaterials.emplace(name, material);
    KeepRefusals(name, recording);
    graphics.RegisterMaterial(material);
    return material;
}

void MeshLibrary::KeepRefusals(const std::string& name, RefusalRecording& recording)
{
    std::vector<RefusedFiles::Naming> namings = recording.Take();
    if (!namings.empty())
    {
        myMaterialRefusals.insert_or_assign(name, std::move(namings));
    }
}
}  // namespace Kiv
