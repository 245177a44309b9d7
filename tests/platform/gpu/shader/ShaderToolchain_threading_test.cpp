// Shaders are compiled and reflected on the level-loading thread while the main thread does the same, and
// while another thread's compiles crash the front end.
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

// Each thread compiles, reflects and translates the same file, and thread 0's results serve as the
// reference for the others. The worker lambdas make no assertions; they only store results, which
// the main thread judges after the joins.
TEST(ShaderToolchainThreading, ConcurrentCompilesGiveIdenticalResults)
{
    const std::string path = ShaderTest::SourceDir() + "/EngineAssets/Shaders/LayerTest_PS.hlsl";
    const std::string source = ShaderTest::ReadText(path);
    constexpr int Threads = 3;
    constexpr int Rounds = 2;
    // Sized before any thread starts and never resized, so each thread can write its own element
    // without a lock.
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
                    // Moved out last, since reflection and translation above still read these
                    // words. Each round overwrites the one before, so the final comparison sees
                    // the latest stored result.
                    spirv[t] = std::move(compiled.shader.spirv);
                }
            });
    }
    for (std::thread& worker : workers)
    {
        worker.join();
    }
    // A thread that fails before storing anything leaves its slots empty. Without this check,
    // threads that all failed would compare as equal.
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

// One thread's sources crash the front end while other threads compile: only the crashing compiles fail,
// the others give the same code as alone.
TEST(ShaderToolchainThreading, ACrashOnOneThreadFailsOnlyItsCompiles)
{
    const std::string path = ShaderTest::SourceDir() + "/EngineAssets/Shaders/LayerTest_PS.hlsl";
    const std::string source = ShaderTest::ReadText(path);
    // Compiled before any other thread exists, to give the reference words. Asserting here is also
    // harmless to the workers: leaving the test with unjoined threads would terminate the process.
    const HlslCompileResult alone = HlslCompiler::Compile(source, path, HlslStage::Pixel);
    ASSERT_TRUE(alone.ok) << alone.diagnostics;
    constexpr int Threads = 2;
    constexpr int Rounds = 3;
    // One row per thread and one entry per round, starting at 0 so that a round without a matching
    // result counts as a failure.
    std::vector<std::vector<int>> same(Threads, std::vector<int>(Rounds, 0));
    std::vector<std::string> crashes(Rounds);
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t)
    {
        workers.emplace_back(
            [&, t]
            {
                for (int round = 0; round < Rounds; ++round)
                {
                    const HlslCompileResult compiled = HlslCompiler::Compile(source, path, HlslStage::Pixel);
                    same[t][round] = compiled.ok && compiled.shader.spirv == alone.shader.spirv;
                }
            });
    }
    // Runs as many rounds as the compiling threads, so that crashes and good compiles can overlap.
    // Only the diagnostics are kept, one string per round.
    workers.emplace_back(
        [&]
        {
            for (int round = 0; round < Rounds; ++round)
            {
                crashes[round] =
                    HlslCompiler::Compile(
                        "float4 main(float4 <int a = 1;> : SV_Position) : SV_Target { return 0; }",
                        "/virtual/Crash_PS.hlsl", HlslStage::Pixel)
                        .diagnostics;
            }
        });
    for (std::thread& worker : workers)
    {
        worker.join();
    }
    for (int t = 0; t < Threads; ++t)
    {
        for (int round = 0; round < Rounds; ++round)
        {
            EXPECT_TRUE(same[t][round]) << "thread " << t << ", round " << round;
        }
    }
    for (const std::string& crash : crashes)
    {
        // Comparing the position with 0 requires the diagnostics to begin with this text; an empty
        // string gives npos and fails. The pattern stops before the signal number, so any signal
        // is accepted.
        EXPECT_EQ(
            crash.find("/virtual/Crash_PS.hlsl(1,1): error X3000: the shader compiler crashed (signal "), 0u)
            << crash;
    }
}

}  // namespace
}  // namespace Kiv::GpuShader
