// The 3D frame drawn below the client size on llvmpipe: the G-buffer and the frame's targets at the scaled
// size, one pass up into the full-size back buffer, the same picture as at full size but softer; and the
// choice of the scale from the renderer, the setting and the window's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "FrameTestScene.h"
#include "RenderTestSupport.h"
#include "engine/render/FrameFolds.h"
#include "engine/render/GBuffer.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/PipelineState.h"
#include "engine/render/RHIDevice.h"
#include "engine/render/Texture.h"
#include "platform/gpu/CommandList.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Gpu.h"
#include "platform/gpu/Resources.h"
#include "platform/gpu/Views.h"

namespace
{

constexpr std::uint32_t ScaleTestWidth = 320;
constexpr std::uint32_t ScaleTestHeight = 180;

std::vector<std::uint8_t> RenderSceneAtScale(GraphicsEngine& graphics)
{
    RenderTest::FrameScene scene(graphics, ScaleTestWidth, ScaleTestHeight);
    return RenderTest::RenderToBackBuffer(graphics, scene);
}

TEST(RenderScale, AHalfSizeFrameIsScaledUpIntoTheFullSizeBackBuffer)
{
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    graphics.SetHeadlessRenderScale(1.0f);
    ASSERT_TRUE(RenderTest::StartHeadlessRenderer(ScaleTestWidth, ScaleTestHeight));
    const std::vector<std::uint8_t> full = RenderSceneAtScale(graphics);
    graphics.Shutdown();

    graphics.SetHeadlessRenderScale(0.5f);
    ASSERT_TRUE(RenderTest::StartHeadlessRenderer(ScaleTestWidth, ScaleTestHeight));
    graphics.SetHeadlessRenderScale(1.0f);
    EXPECT_EQ(graphics.GetRenderScale(), 0.5f);
    EXPECT_EQ(graphics.GetRenderSize().width, ScaleTestWidth / 2);
    EXPECT_EQ(graphics.GetRenderSize().height, ScaleTestHeight / 2);
    EXPECT_EQ(graphics.GetGBuffer()->width, ScaleTestWidth / 2);
    EXPECT_EQ(graphics.GetScreenTarget(ScreenTarget::Hdr)->viewport.width,
              static_cast<float>(ScaleTestWidth / 2));
    const std::vector<std::uint8_t> half = RenderSceneAtScale(graphics);
    graphics.Shutdown();
    ASSERT_EQ(half.size(), full.size());

    // The same picture over the whole back buffer: close on average everywhere (a frame drawn into a
    // corner only, or left black, differs by far more), and not the same pixels (it really is scaled).
    double difference = 0.0;
    std::size_t identical = 0;
    for (std::size_t i = 0; i < full.size(); i += 4)
    {
        int pixelDifference = 0;
        for (int c = 0; c < 3; ++c)
        {
            pixelDifference += std::abs(full[i + c] - half[i + c]);
        }
        difference += pixelDifference;
        identical += pixelDifference == 0 ? 1 : 0;
    }
    const double pixels = static_cast<double>(full.size() / 4);
    EXPECT_LT(difference / (3.0 * pixels), 6.0);
    EXPECT_LT(static_cast<double>(identical), 0.9 * pixels);
    // Each quarter of the frame holds the same part of the picture as at full size.
    for (const auto& [x0, y0] :
         {std::pair(0u, 0u), std::pair(ScaleTestWidth / 2, 0u), std::pair(0u, ScaleTestHeight / 2),
          std::pair(ScaleTestWidth / 2, ScaleTestHeight / 2)})
    {
        double sumFull = 0.0;
        double sumHalf = 0.0;
        for (std::uint32_t y = y0; y < y0 + ScaleTestHeight / 2; ++y)
        {
            for (std::uint32_t x = x0; x < x0 + ScaleTestWidth / 2; ++x)
            {
                const std::size_t i = (static_cast<std::size_t>(y) * ScaleTestWidth + x) * 4;
                sumFull += full[i] + full[i + 1] + full[i + 2];
                sumHalf += half[i] + half[i + 1] + half[i + 2];
            }
        }
        EXPECT_NEAR(sumHalf / sumFull, 1.0, 0.05) << "quarter at " << x0 << ", " << y0;
    }
}

// A frame drawn at half the client size is tone-mapped into the flip-flop target, anti-aliased at its own
// size (the anti-aliasing buffer holds the inverse of that size), and only then scaled up into the back
// buffer, where the interface is laid over it as it goes.
TEST(RenderScale, AScaledFrameIsAntiAliasedAtItsSizeBeforeTheScaleUpAndTheInterface)
{
    using Kiv::Gpu::CommandType;
    ASSERT_TRUE(RenderTest::UseStagedAssets());
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    graphics.Shutdown();
    graphics.SetHeadlessRenderScale(0.5f);
    const bool started = graphics.InitializeHeadless(Kiv::Gpu::BackendKind::Null, 1280, 720, false);
    graphics.SetHeadlessRenderScale(1.0f);
    ASSERT_TRUE(started) << Kiv::Gpu::LastErrorMessage();
    graphics.CycleDebugRenderMode(-graphics.GetDebugRenderMode());
    graphics.SetDebugText("");
    {
        RenderTest::FrameScene scene(graphics, 1280, 720);
        // Any texture stands for the interface's: on the null backend only which one it is matters.
        const Texture* interfaceImage = graphics.GetScreenTarget(ScreenTarget::PlayerSilhouette);
        GraphicsCommandList list;
        ASSERT_TRUE(graphics.InitCommandList("Scaled frame test", list));
        graphics.SetFrameInterface(interfaceImage);
        scene.Render(graphics, list);
        graphics.RenderOverlay(list, interfaceImage, "Rive Interface");
        list.Finish();

        // Each draw from the tone mapping on: its target, pixel shader and what register 0 holds.
        struct Draw
        {
            const Kiv::Gpu::RenderTargetView* target;
            const Kiv::Gpu::Object* pixelShader;
            const Kiv::Gpu::ShaderResourceView* input;
            const Kiv::Gpu::ShaderResourceView* second;
        };
        std::vector<Draw> draws;
        Draw now{};
        const Texture* flipFlop = graphics.GetScreenTarget(ScreenTarget::FlipFlopBackBuffer);
        bool toneMapped = false;
        const Kiv::Gpu::Object* fxaa = graphics.GetConstantBuffer(ConstantBufferSlot::Fxaa)->buffer.get();
        const Kiv::Gpu::Command* fxaaUpload = nullptr;
        for (const Kiv::Gpu::Command& c : list.GetRecorded()->Commands())
        {
            if (c.type == CommandType::SetRenderTargets)
            {
                now.target =
                    c.count == 1 ? static_cast<Kiv::Gpu::RenderTargetView* const*>(c.data)[0] : nullptr;
            }
            if (c.type == CommandType::SetShader &&
                c.stage == static_cast<std::uint8_t>(Kiv::Gpu::ShaderStage::Pixel))
            {
                now.pixelShader = c.object;
            }
            if (c.type == CommandType::SetShaderResources &&
                c.stage == static_cast<std::uint8_t>(Kiv::Gpu::ShaderStage::Pixel) && c.count >= 1)
            {
                const auto* views = static_cast<Kiv::Gpu::ShaderResourceView* const*>(c.data);
                for (std::uint32_t i = 0; i < c.count; ++i)
                {
                    now.input = c.start + i == 0 ? views[i] : now.input;
                    now.second = c.start + i == 1 ? views[i] : now.second;
                }
            }
            if (c.type == CommandType::UpdateBuffer && c.object == fxaa)
            {
                fxaaUpload = &c;
            }
            if (c.type == CommandType::Draw)
            {
                toneMapped = toneMapped || now.target == flipFlop->renderTargetView.get();
                if (toneMapped)
                {
                    draws.push_back(now);
                }
            }
        }
        const PipelineState& toneMapping = graphics.GetPipelineState(PipelineVariant::ToneMappingPlain);
        const PipelineState& antiAliasing = graphics.GetPipelineState(BuiltInPipeline::Fxaa);
        const PipelineState& scaleUp = graphics.GetPipelineState(PipelineVariant::UpscaleInterface);
        ASSERT_EQ(draws.size(), 3u) << "tone mapping, anti-aliasing, scale-up; the overlay pass is not drawn";
        EXPECT_EQ(draws[0].pixelShader, toneMapping.pixelShader.get());
        EXPECT_EQ(draws[1].pixelShader, antiAliasing.pixelShader.get());
        EXPECT_EQ(draws[1].input, flipFlop->shaderResourceView.get());
        EXPECT_NE(draws[1].target, graphics.GetBackBuffer().renderTargetView.get());
        ASSERT_NE(draws[1].target, nullptr);
        // The anti-aliased picture has the frame's size, and the scale-up reads it.
        EXPECT_EQ(draws[1].target->GetTexture()->Desc().width, 640u);
        EXPECT_EQ(draws[1].target->GetTexture()->Desc().height, 360u);
        EXPECT_EQ(draws[2].pixelShader, scaleUp.pixelShader.get());
        EXPECT_EQ(draws[2].target, graphics.GetBackBuffer().renderTargetView.get());
        ASSERT_NE(draws[2].input, nullptr);
        EXPECT_EQ(draws[2].input->GetTexture(), draws[1].target->GetTexture());
        EXPECT_EQ(draws[2].second, interfaceImage->shaderResourceView.get());
        ASSERT_NE(fxaaUpload, nullptr);
        float values[4];
        std::memcpy(values, fxaaUpload->data, sizeof(values));
        EXPECT_FLOAT_EQ(values[0], 1.0f / 640.0f);
        EXPECT_FLOAT_EQ(values[1], 1.0f / 360.0f);
    }
    graphics.Shutdown();
}

// On llvmpipe: the picture in the back buffer is the anti-aliased frame scaled up, which differs from the
// tone-mapped frame scaled up along the edges of things (where the anti-aliasing blends) and nowhere else.
TEST(RenderScale, TheScaledUpPictureIsAntiAliasedAlongEdgesOnly)
{
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    graphics.SetHeadlessRenderScale(0.5f);
    const ::testing::AssertionResult started =
        RenderTest::StartHeadlessRenderer(ScaleTestWidth, ScaleTestHeight);
    graphics.SetHeadlessRenderScale(1.0f);
    ASSERT_TRUE(started);
    {
        const std::vector<std::uint8_t> picture = RenderSceneAtScale(graphics);
        ASSERT_EQ(picture.size(), static_cast<std::size_t>(ScaleTestWidth) * ScaleTestHeight * 4);
        std::vector<std::uint8_t> toneMapped;
        const Texture& flipFlop = *graphics.GetScreenTarget(ScreenTarget::FlipFlopBackBuffer);
        ASSERT_EQ(graphics.GetDevice()->GetDevice()->ReadBack(*flipFlop.renderTargetView->GetTexture(), 0,
                                                              &toneMapped),
                  Kiv::Gpu::Result::Ok);
        constexpr std::uint32_t W = ScaleTestWidth / 2;
        constexpr std::uint32_t H = ScaleTestHeight / 2;
        ASSERT_EQ(toneMapped.size(), static_cast<std::size_t>(W) * H * 4);
        // The bilinear scale-up by two: each pixel's centre lies a quarter texel from the nearest texel
        // centre, clamped at the border.
        auto texel = [&](int x, int y, int c)
        {
            x = std::clamp(x, 0, static_cast<int>(W) - 1);
            y = std::clamp(y, 0, static_cast<int>(H) - 1);
            return static_cast<double>(toneMapped[(static_cast<std::size_t>(y) * W + x) * 4 + c]);
        };
        std::size_t edges = 0;
        for (std::uint32_t y = 0; y < ScaleTestHeight; ++y)
        {
            for (std::uint32_t x = 0; x < ScaleTestWidth; ++x)
            {
                const int x0 = static_cast<int>(x / 2) - (x % 2 == 0 ? 1 : 0);
                const int y0 = static_cast<int>(y / 2) - (y % 2 == 0 ? 1 : 0);
                const double wx = x % 2 == 0 ? 0.75 : 0.25;
                const double wy = y % 2 == 0 ? 0.75 : 0.25;
                int largest = 0;
                for (int c = 0; c < 3; ++c)
                {
                    const double scaled =
                        (texel(x0, y0, c) * (1 - wx) + texel(x0 + 1, y0, c) * wx) * (1 - wy) +
                        (texel(x0, y0 + 1, c) * (1 - wx) + texel(x0 + 1, y0 + 1, c) * wx) * wy;
                    const int got = picture[(static_cast<std::size_t>(y) * ScaleTestWidth + x) * 4 + c];
                    largest = std::max(largest, static_cast<int>(std::lround(std::abs(got - scaled))));
                }
                // The filtering's own rounding moves a level or two; the anti-aliasing moves edges by more.
                edges += largest > 6 ? 1 : 0;
            }
        }
        const double pixels = static_cast<double>(ScaleTestWidth) * ScaleTestHeight;
        EXPECT_GT(static_cast<double>(edges), 0.01 * pixels) << "no edge is anti-aliased";
        EXPECT_LT(static_cast<double>(edges), 0.2 * pixels) << "more than the edges changed";
    }
    graphics.Shutdown();
}

// The scale and the passes of a window's frame: a GPU draws the whole frame with every step's passes; a
// software rasteriser (told by the renderer string) keeps the frame within the pixel budget and folds the
// passes; a setting in range fixes the scale on either.
TEST(RenderScale, ChosenFromTheRendererTheSettingAndThePixelBudget)
{
    constexpr const char* Llvmpipe = "llvmpipe (LLVM 15.0.6, 256 bits)";
    struct Case
    {
        const char* renderer;
        std::uint32_t width;
        std::uint32_t height;
        const char* setting;
        float expected;
    };
    // Software rasterisers, also behind a layer that names them (the scale then keeps within the budget).
    const std::string_view softwareRenderers[] = {Llvmpipe,
                                                  "softpipe",
                                                  "SWR (LLVM 12.0.0, 256 bits)",
                                                  "Mesa DRI swrast",
                                                  "Software Rasterizer",
                                                  "zink (llvmpipe (LLVM 15.0.6, 256 bits))",
                                                  "LLVMPIPE",
                                                  "Google SwiftShader",
                                                  "D3D12 (Microsoft Basic Render Driver)"};
    const Case cases[] = {
        {Llvmpipe, 1600, 900, nullptr, 0.5f},         // four times the budget: half the size each way
        {Llvmpipe, 1280, 720, nullptr, 0.625f},       // the budget
        {Llvmpipe, 1200, 675, nullptr, 2.0f / 3.0f},  // the budget
        {Llvmpipe, 960, 540, nullptr, 0.75f},         // over the budget, but within the largest default scale
        {Llvmpipe, 640, 360, nullptr, 0.75f},         // within the budget: the largest default scale
        {Llvmpipe, 800, 450, nullptr, 0.75f},         // exactly the budget
        {Llvmpipe, 1, 1, nullptr, 0.75f},             //
        {Llvmpipe, 3200, 1800, nullptr, 0.25f},       // the smallest scale
        {Llvmpipe, 6400, 3600, nullptr, 0.25f},       // not below it
        {Llvmpipe, 1600, 900, "1", 1.0f},             // the setting holds
        {Llvmpipe, 640, 360, "1", 1.0f},              //
        {Llvmpipe, 640, 360, "0.5", 0.5f},            //
        {Llvmpipe, 1600, 900, "0.75", 0.75f},         //
        {Llvmpipe, 640, 360, "0.1", 0.75f},           // out of range: the budget decides
        {Llvmpipe, 640, 360, "2", 0.75f},             //
        {Llvmpipe, 640, 360, "half", 0.75f},          // not a number
        {Llvmpipe, 640, 360, "0.5x", 0.75f},          //
        {Llvmpipe, 640, 360, "", 0.75f},              //
        {Llvmpipe, 0, 0, nullptr, 1.0f},              // no window yet
        {"softpipe", 1600, 900, nullptr, 0.5f},
        {"SWR (LLVM 12.0.0, 256 bits)", 1600, 900, nullptr, 0.5f},
        {"Mesa DRI swrast", 1600, 900, nullptr, 0.5f},
        {"Software Rasterizer", 640, 360, nullptr, 0.75f},
        {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", 1600, 900, nullptr, 0.5f},
        {"LLVMPIPE", 1600, 900, nullptr, 0.5f},
        {"Google SwiftShader", 1600, 900, nullptr, 0.5f},
        {"D3D12 (Microsoft Basic Render Driver)", 1600, 900, nullptr, 0.5f},
        // GPUs: the whole frame at any size, unless the setting says otherwise.
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", 1600, 900, nullptr, 1.0f},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 640, 360, nullptr, 1.0f},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", 3200, 1800, nullptr, 1.0f},
        {"virgl (AMD Radeon RX 6600)", 1600, 900, nullptr, 1.0f},
        {"Mali-G52 SWRX", 1600, 900, nullptr, 1.0f},     // "SWR" inside a longer word
        {"AMD Radeon RX 6600", 1600, 900, "0.5", 0.5f},  // the setting holds
        {"AMD Radeon RX 6600", 1600, 900, "2", 1.0f},    // out of range: the renderer decides
        {"", 1600, 900, nullptr, 1.0f},                  // an unknown renderer is taken for a GPU
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.renderer) + " at " + std::to_string(c.width) + "x" +
                     std::to_string(c.height) + " with " + (c.setting != nullptr ? c.setting : "no setting"));
        EXPECT_FLOAT_EQ(GraphicsEngine::ChooseRenderScale(c.width, c.height, c.setting, c.renderer),
                        c.expected);
        // The passes follow the renderer alone.
        const bool software = std::find(std::begin(softwareRenderers), std::end(softwareRenderers),
                                        std::string_view(c.renderer)) != std::end(softwareRenderers);
        EXPECT_EQ(GraphicsEngine::ChooseFrameFolds(c.renderer), software ? FrameFold::All : FrameFold::None);
    }
}

}  // namespace
