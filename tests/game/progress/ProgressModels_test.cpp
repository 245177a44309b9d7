/*
 * Checks with real model files which meshes the managers give to chest collectibles and to a pod
 * whose crewmate was rescued earlier. The fixture adds the model importer and a loaded mesh
 * library to the level scene, and the test compares asset paths and material counts.
 */
#include <filesystem>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/assets/ModelImporter.h"
#include "engine/render/Mesh.h"
#include "engine/world/components/MeshComponent.h"
#include "game/gameplay/objects/CrewmateComponent.h"
#include "game/gameplay/objects/CrewmatePodComponent.h"
#include "game/progress/CollectibleManager.h"
#include "game/progress/CrewmateManager.h"
#include "tests/game/progress/ProgressScene.h"

namespace
{
// The models the managers put on held collectibles and on pods opened earlier, from the staged asset root.
class ProgressModels : public ProgressScene
{
protected:
    // The asset root is set before the importer starts and the default meshes load, and the
    // library must be registered before it can be fetched.
    void SetUp() override
    {
        ProgressScene::SetUp();
        EngineAssetRoot = KIV_ASSET_DIR;
        ModelImporter::Initialize();
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::MeshLibrary>());
        Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>()->LoadDefaults();
    }
    // The scene and its actors go first, while the importer is still running.
    void TearDown() override
    {
        ProgressScene::TearDown();
        ModelImporter::Shutdown();
    }

    // Returns the mesh's path relative to the asset root with forward slashes, such as
    // Meshes/Gameplay/SM_Pod_Broken.fbx, or an empty string when the actor has no mesh.
    static std::string ModelOf(Actor& actor)
    {
        const auto* mesh = actor.GetComponent<MeshComponent>();
        if (mesh == nullptr || mesh->GetMesh() == nullptr)
        {
            return "";
        }
        return std::filesystem::path(mesh->GetMesh()->name)
            .lexically_relative(KIV_ASSET_DIR)
            .generic_string();
    }
};

TEST_F(ProgressModels, HeldCollectiblesAndBrokenPodsShowTheirModels)
{
    Kiv::CollectibleManager collectibles;
    Add({"chest"});
    collectibles.CreateChestCollectibles();
    for (Actor* held : collectibles.chestContents.begin()->second)
    {
        EXPECT_EQ(ModelOf(*held), "Meshes/Gameplay/SM_Collectable_01.fbx");
        EXPECT_EQ(held->GetComponent<MeshComponent>()->GetMaterials().size(), 1u);
    }

    Kiv::CrewmateManager crewmates;
    Actor& pod = Add({"crewmatepod"});
    pod.AddComponent<CrewmatePodComponent>();
    Add({"crewmate"}).AddComponent<CrewmateComponent>();
    // Recorded before the level is registered, so this first visit already counts as a return. The
    // only pod gets index 0 and is the one to break; it starts without a mesh component, so the
    // one found below comes from the manager.
    crewmates.AddRescued("lv02", 0);
    crewmates.RegisterLevelCrewmates("lv02", scene.get());
    crewmates.ApplyRescuedState("lv02", scene.get());
    EXPECT_EQ(ModelOf(pod), "Meshes/Gameplay/SM_Pod_Broken.fbx");
    EXPECT_EQ(pod.GetComponent<MeshComponent>()->GetMaterials().size(), 2u);
}
}  // namespace
