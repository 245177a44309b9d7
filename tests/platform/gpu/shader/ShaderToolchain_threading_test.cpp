// Shaders are compiled and reflected on the level-loading thread while the main thread does the same.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "TestShaders.h"
#include "platform/gpu/shader/GlslTranslator.h"
#include "platform/gpu/shader/HlslCompiler.h"
#include "platform/gpu/shader/ShaderReflector.h"

namespace Kiv::GpuShader
{
namespace
{

TEST(ShaderToolchainThreading, ConcurrentCompilesGiveIdenticalResults)
{
    const std::string path = ShaderTest::SourceDir() + "/EngineAssets/Shaders/LayerTest_PS.hlsl";
    const std::string source = ShaderTest::ReadText(path);
    constexpr int Threads = 3;
    constexpr int Rounds = 2;
    std::vector<std::vector<uint32_t>> spirv(Threads);
    std::vector<std::string> glsl(Threads);
    std::vector<size_t> textures(Threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t)
    {
        workers.emplace_back(
            [&, t]
            {
                for (int round = 0; round < Rounds; ++round)
                {
                    HlslCompileResult compiled = HlslCompiler::Compile(source, path, HlslStage::Pixel);
                    if (!compiled.ok)
                    {
                        return;
                    }
                    HlslReflection reflection;
                    std::string error;
                    if (!ShaderReflector::Reflect(compiled.shader, &reflection, &error))
                    {
                        return;
                    }
                    textures[t] = reflection.textures.size();
                    glsl[t] = GlslTranslator::Translate(compiled.shader).glsl;
                    spirv[t] = std::move(compiled.shader.spirv);
                }
            });
    }
    for (std::thread& worker : workers)
    {
        worker.join();
    }
    ASSERT_FALSE(spirv[0].empty());
    EXPECT_FALSE(glsl[0].empty());
    EXPECT_EQ(textures[0], 3u);
    for (int t = 1; t < Threads; ++t)
    {
        EXPECT_EQ(spirv[t], spirv[0]) << "thread " << t;
        EXPECT_EQ(glsl[t], glsl[0]) << "thread " << t;
        EXPECT_EQ(textures[t], textures[0]);
    }
}

}  // namespace
}  // namespace Kiv::GpuShader
