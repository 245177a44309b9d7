/*
 * Gives each interface test an asset folder of its own and an empty service registry, and puts the
 * global asset root back afterwards. The constructor points the root at a fresh temporary folder,
 * which WriteAsset fills. RegisterContext empties the registry again, so a test calls it before
 * registering other services or calling ProvideCameraScene.
 */
#include "RiveTestSupport.h"

#include <cstdlib>
#include <fstream>

#include <unistd.h>

#include "engine/assets/AssetRoots.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/RHIDevice.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/components/CameraComponent.h"

namespace RiveTest
{
const char* const TinyPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAEUlEQVR4nGP438DwH4QZYAwAWsoJ+e+uaqEAAAAASUVORK5CYII=";

InterfaceTest::InterfaceTest(Kiv::Gpu::BackendKind backend) : gpu(backend, 64, 64), savedRoot(EngineAssetRoot)
{
    Kiv::ServiceRegistry::Clear();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps test processes running at the same time out of each other's folders.
    folder = std::filesystem::temp_directory_path() / ("kiv_rive_" + std::string(info->test_suite_name()) +
                                                       "_" + info->name() + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    EngineAssetRoot = folder;
}

InterfaceTest::~InterfaceTest()
{
    // Runs before the gpu member is destroyed, so a registered context goes while its device still
    // exists.
    Kiv::ServiceRegistry::Clear();
    if (startedGraphics)
    {
        GraphicsEngine::GetInstance().Shutdown();
    }
    EngineAssetRoot = savedRoot;
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

Kiv::RiveContext& InterfaceTest::RegisterContext(std::uint32_t width, std::uint32_t height)
{
    Kiv::ServiceRegistry::Clear();
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::RiveContext>());
    Kiv::RiveContext& context = *Kiv::ServiceRegistry::Get<Kiv::RiveContext>();
    EXPECT_TRUE(context.Initialize(&gpu.device, gpu.device.GetImmediateContext(), width, height));
    return context;
}

void InterfaceTest::WriteAsset(const std::string& name, const std::string& text) const
{
    // A name may hold subfolders, as "Rive/menu.riv" does; the stream would not create them
    // itself.
    const std::filesystem::path path = folder / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void InterfaceTest::ProvideCameraScene(Scene& scene, std::uint32_t width, std::uint32_t height)
{
    if (!Kiv::ServiceRegistry::Has<Kiv::SceneProvider>())
    {
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::SceneProvider>());
    }
    Kiv::ServiceRegistry::Get<Kiv::SceneProvider>()->scene = &scene;
    // The projection reads the client size from the graphics engine: a headless device of that size.
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    // An engine already running is only resized; startedGraphics stays as it was, so the
    // destructor shuts down only an engine started here.
    if (graphics.IsInitialized())
    {
        graphics.GetDevice()->SetHeadlessClientSize(width, height);
    }
    else
    {
        EXPECT_TRUE(graphics.InitializeHeadlessDevice(Kiv::Gpu::BackendKind::Null, width, height, false));
        startedGraphics = true;
    }
    auto* camera = new Actor();
    scene.AddActor(camera);
    camera->SetTags({"camera"});
    camera->EmplaceComponent<CameraComponent>(90.0f, 1.0f, 10000.0f, width, height);
}

// WriteAsset still writes to the temporary folder after this, no longer under the asset root.
void InterfaceTest::UseSampleAssets()
{
    const char* source = std::getenv("KIV_SOURCE_DIR");
    EngineAssetRoot = std::filesystem::path(source != nullptr ? source : ".") / "EngineAssets";
}
}  // namespace RiveTest
