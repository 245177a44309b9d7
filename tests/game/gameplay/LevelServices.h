/*
 * Sets up the process-wide state a level load needs and ties it to one object's lifetime. The
 * constructor fills the service registry, installs the gameplay hooks and reads the level list
 * last; the destructor stops the scripts first and puts the asset root back last. Registry, hooks,
 * importer and asset root are global, so a second instance alive at the same time would clear the
 * registry under the first.
 */
#pragma once
#include <filesystem>
#include <memory>
#include <mutex>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/assets/ModelImporter.h"
#include "engine/assets/animation/StateMachineLibrary.h"
#include "engine/core/CommandLine.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/script/NodeScriptManager.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/level/GameplayHooks.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/physics/PhysXMaterialLibrary.h"
#include "engine/world/physics/PhysicsInterface.h"
#include "game/gameplay/ActorTagSetup.h"

// Script types are registered once per process, as the game's start-up does.
inline void RegisterScriptTypesOnce(Kiv::NodeScriptManager& scripts)
{
    // The flag is shared by the whole process: a later manager skips the call, since the first one
    // already made it.
    static std::once_flag typesRegistered;
    std::call_once(typesRegistered, [&scripts] { scripts.RegisterScriptTypes(); });
}

// What a level load needs, set up as the game's start-up sets it up, over the staged asset root with its
// generated models and compiled scripts; undone by the destructor.
class LevelServices
{
public:
    LevelServices()
    {
        savedRoot = EngineAssetRoot;
        EngineAssetRoot = KIV_ASSET_DIR;
        CommandLine::Set({});
        ModelImporter::Initialize();
        Kiv::ServiceRegistry::Clear();
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::PhysXMaterialLibrary>());
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::PhysicsInterface>(100.0f, 981.0f));
        // The registry owns the service; this pointer is borrowed and dangles after the registry
        // is cleared.
        physics = Kiv::ServiceRegistry::Get<Kiv::PhysicsInterface>();
        physics->Initialize();
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::MeshLibrary>());
        Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>()->LoadDefaults();
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::StateMachineLibrary>());
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::NodeScriptManager>());
        scripts = Kiv::ServiceRegistry::Get<Kiv::NodeScriptManager>();
        RegisterScriptTypesOnce(*scripts);
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::SceneProvider>());
        Kiv::InstallGameplayHooks();
        // Kept as a flag because gtest's ASSERT macros cannot be used in a constructor; tests
        // assert on it first.
        listLoaded = LevelLoader::Get().LoadLevelList();
    }
    ~LevelServices()
    {
        // Must precede the registry's Clear, which ends the manager this pointer refers to.
        scripts->Clear();
        Kiv::SetGameplayHooks({});
        Kiv::ServiceRegistry::Clear();
        ModelImporter::Shutdown();
        EngineAssetRoot = savedRoot;
    }
    LevelServices(const LevelServices&) = delete;
    LevelServices& operator=(const LevelServices&) = delete;

    Kiv::PhysicsInterface* physics = nullptr;
    Kiv::NodeScriptManager* scripts = nullptr;
    bool listLoaded = false;

private:
    std::filesystem::path savedRoot;
};
