// The game renders the scene it is given: the engine and the game start as the executable starts them
// (headless, SDL's offscreen driver), a scene of boxes on a plane seen by a camera is published through the
// scene provider, and the frames the loop renders leave a picture of it in the back buffer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Logging.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Mesh.h"
#include "engine/render/RHIDevice.h"
#include "engine/render/Texture.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/components/CameraComponent.h"
#include "engine/world/components/MeshComponent.h"
#include "game/Game.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Views.h"
#include "tests/engine/render/FrameTestScene.h"

namespace
{

using CommonUtilities::Matrix4x4;

Actor* AddActor(Scene& scene, const Matrix4x4<float>& transform)
{
    auto* actor = new Actor();
    actor->transform = transform;
    scene.AddActor(actor);
    return actor;
}

TEST(GameScene, TheGameRendersTheSceneItIsGiven)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    InitializeLogging();
    Kiv::Engine& engine = Kiv::Engine::GetInstance();
    engine.SetEnvironment(std::make_unique<Game>());
    ASSERT_TRUE(engine.Initialize(nullptr, false));

    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::SceneProvider>());
    auto scene = std::make_unique<Scene>();
    Kiv::ServiceRegistry::Get<Kiv::SceneProvider>()->scene = scene.get();
    const auto box = RenderTest::MakeBox("Crate", 100, 100, 100);
    const auto ground = RenderTest::MakeBox("Ground", 1500, 10, 1500);
    AddActor(*scene, Matrix4x4<float>::CreateTranslation({0, -10, 0}))
        ->EmplaceComponent<MeshComponent>(ground);
    for (float x : {-300.0f, 0.0f, 300.0f})
    {
        AddActor(*scene, Matrix4x4<float>::CreateTranslation({x, 100, 200}))
            ->EmplaceComponent<MeshComponent>(box);
    }
    // The camera looks down onto the boxes from above and behind.
    Matrix4x4<float> view = Matrix4x4<float>::CreateRotationAroundX(0.45f);
    view.SetPosition({0, 500, -900});
    Actor* camera = AddActor(*scene, view);
    const GraphicsEngine::ClientSize client = GraphicsEngine::GetInstance().GetClientSize();
    camera->EmplaceComponent<CameraComponent>(57.3f, 1.0f, 350000.0f, client.width, client.height);
    camera->SetTags({"camera"});

    for (int frame = 0; frame < 3; ++frame)
    {
        engine.RunFrame();
    }
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    std::vector<std::uint8_t> pixels;
    ASSERT_EQ(graphics.GetDevice()->GetDevice()->ReadBack(
                  *graphics.GetBackBuffer().renderTargetView->GetTexture(), 0, &pixels),
              Kiv::Gpu::Result::Ok);
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
    {
        colours.insert(pixels[i] | (pixels[i + 1] << 8) | (pixels[i + 2] << 16));
    }
    EXPECT_GT(colours.size(), 20u) << "the back buffer is (almost) one colour";

    // The frame shows the scene: without it only the sky remains.
    Kiv::ServiceRegistry::Get<Kiv::SceneProvider>()->scene = nullptr;
    engine.RunFrame();
    std::vector<std::uint8_t> sky;
    ASSERT_EQ(graphics.GetDevice()->GetDevice()->ReadBack(
                  *graphics.GetBackBuffer().renderTargetView->GetTexture(), 0, &sky),
              Kiv::Gpu::Result::Ok);
    EXPECT_NE(sky, pixels);
    graphics.Shutdown();
}

}  // namespace
