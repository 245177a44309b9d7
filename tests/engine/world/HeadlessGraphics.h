#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "DdsWriter.h"

#include "engine/render/GraphicsEngine.h"
#include "engine/render/RHIDevice.h"
#include "platform/gpu/Gpu.h"

// The process-wide graphics engine started on a headless device of the GPU layer's null backend, for world
// code that asks the renderer (the window's client size, the level visuals' textures); shut down again when
// the object goes.
class HeadlessGraphics
{
public:
    HeadlessGraphics(std::uint32_t width, std::uint32_t height)
    {
        EXPECT_TRUE(graphics.InitializeHeadlessDevice(Kiv::Gpu::BackendKind::Null, width, height, false));
    }
    ~HeadlessGraphics() { graphics.Shutdown(); }
    HeadlessGraphics(const HeadlessGraphics&) = delete;
    HeadlessGraphics& operator=(const HeadlessGraphics&) = delete;

    // What a window resize does: the client size the engine reports from now on.
    void Resize(std::uint32_t width, std::uint32_t height) const
    {
        graphics.GetDevice()->SetHeadlessClientSize(width, height);
    }

    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
};

// A 4 x 4 texture written as a DDS file (folders made as needed), for the engine's texture loads.
inline void WriteTestTexture(const std::filesystem::path& file)
{
    std::filesystem::create_directories(file.parent_path());
    const std::vector<std::uint8_t> pixels(4 * 4 * 4, 200);
    ASSERT_TRUE(DdsWriter::WriteFile(file.string(), DdsWriter::Build(DdsWriter::Rgba8(4, 4), pixels)));
}
