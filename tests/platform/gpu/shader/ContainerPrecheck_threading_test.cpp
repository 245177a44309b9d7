// Containers checked on several threads at once: the count of those that pass is the same as one by
// one, damaged and foreign files fail without stopping the others, and what passed is then known to the
// validator and the translator.
#include "platform/gpu/shader/ContainerPrecheck.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestShaders.h"
#include "platform/gpu/shader/GlslTranslator.h"
#include "platform/gpu/shader/SpirvValidator.h"

namespace Kiv::GpuShader
{
namespace
{

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(ContainerPrecheck, CountsTheContainersThatPassOnAnyNumberOfThreads)
{
    const fs::path folder = fs::temp_directory_path() / ("kiv_precheck_" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::vector<fs::path> files;
    std::vector<CompiledShader> good;
    for (int i = 0; i < 6; ++i)
    {
        // Each a different module, so none was checked before this test.
        good.push_back(ShaderTest::Compile("float4 main() : SV_Target { return " + std::to_string(i) +
                                               ".25 + " + std::to_string(i * 7) + "; }",
                                           HlslStage::Pixel));
        files.push_back(folder / ("good" + std::to_string(i) + ".cso"));
        Write(files.back(), good.back().Serialize());
    }
    CompiledShader damaged =
        ShaderTest::Compile("float4 main() : SV_Target { return 0.5; }", HlslStage::Pixel);
    ASSERT_GT(damaged.spirv.size(), 5u);
    damaged.spirv[3] = 0xFFFFFFFFu;  // an id bound no reader should size a table by
    files.push_back(folder / "damaged.cso");
    Write(files.back(), damaged.Serialize());
    files.push_back(folder / "notes.cso");
    Write(files.back(), {'n', 'o', 't', ' ', 'a', ' ', 's', 'h', 'a', 'd', 'e', 'r'});
    files.push_back(folder / "missing.cso");
    files.push_back(folder);  // a folder, not a file

    for (const unsigned threads : {1u, 4u, 64u})
    {
        EXPECT_EQ(ContainerPrecheck::Run(files, threads), good.size()) << threads << " threads";
    }
    EXPECT_EQ(ContainerPrecheck::Run({}, 4), 0u);
    for (const CompiledShader& shader : good)
    {
        EXPECT_TRUE(SpirvValidator::Validate(shader.spirv, nullptr));
    }
    // The containers were translated on the precheck's threads: the loader's translations are remembered,
    // and each is the GLSL of its own code.
    const size_t translationsBefore = GlslTranslator::TranslationsRun();
    for (size_t i = 0; i < good.size(); ++i)
    {
        const GlslResult translated = GlslTranslator::Translate(good[i]);
        EXPECT_TRUE(translated.ok) << translated.error;
        // The shader returns i + 0.25 + 7 i, folded to one constant.
        EXPECT_NE(translated.glsl.find(std::to_string(i * 8) + ".25"), std::string::npos) << translated.glsl;
    }
    EXPECT_EQ(GlslTranslator::TranslationsRun(), translationsBefore);
    // A failed container is refused again when it is loaded, with its reason.
    std::string error;
    EXPECT_FALSE(SpirvValidator::Validate(damaged.spirv, &error));
    EXPECT_NE(error.find("not valid"), std::string::npos) << error;
    fs::remove_all(folder);
}

}  // namespace
}  // namespace Kiv::GpuShader
