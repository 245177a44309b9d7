#pragma once
// Shared pieces of the interface tests: the interface render context registered over a headless device,
// and an asset root in a fresh folder where tests write their interface files.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "RenderTestSupport.h"
#include "engine/render/rive/RiveContext.h"
#include "platform/gpu/Gpu.h"

class Scene;

namespace RiveTest
{
// A 2 x 2 orange PNG, base64.
extern const char* const TinyPng;

class InterfaceTest : public ::testing::Test
{
protected:
    explicit InterfaceTest(Kiv::Gpu::BackendKind backend = Kiv::Gpu::BackendKind::Null);
    ~InterfaceTest() override;

    // Registers a RiveContext initialised at the size (the registry is emptied first).
    Kiv::RiveContext& RegisterContext(std::uint32_t width, std::uint32_t height);
    // Writes an interface file under the test's asset root.
    void WriteAsset(const std::string& name, const std::string& text) const;
    // Points the asset root at the repository's sample assets instead.
    static void UseSampleAssets();
    // Publishes `scene` as the current scene with a camera at the origin looking along +z (field of view
    // 90), and gives the graphics engine the client size the projection uses (a headless device on the
    // null backend, shut down with the test, when the engine has none).
    void ProvideCameraScene(Scene& scene, std::uint32_t width, std::uint32_t height);

    RenderTest::HeadlessDevice gpu;
    std::filesystem::path folder;

private:
    std::filesystem::path savedRoot;
    bool startedGraphics = false;
};
}  // namespace RiveTest
