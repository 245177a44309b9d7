// The renderer loads its compiled shaders from the asset root it starts under, also when an earlier start
// in the same process used another root: a test (or a tool) that points the root at a copy of the content
// and back must leave the next start reading the root of the moment, not a folder that may have gone.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "GameTestSupport.h"
#include "engine/render/GraphicsEngine.h"

namespace
{
namespace fs = std::filesystem;

// A copy of the staged content with one compiled shader more, under a name no shipped shader has.
fs::path CopyWithExtraShader(const std::string& extraName)
{
    const fs::path root = fs::temp_directory_path() / ("kiv_shader_root_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::copy(GameTest::StagedAssets(), root, fs::copy_options::recursive);
    fs::copy_file(root / "Shaders" / "Deferred_PS.cso", root / "Shaders" / (extraName + ".cso"));
    return root;
}

TEST(CompiledShaderRoot, EachStartReadsTheShadersOfTheRootItStartsUnder)
{
    const std::string extra = "RootProbe_PS";
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    // Under the staged root first: whichever root a renderer saw before this test, this one is read now.
    {
        const GameTest::EngineServices services;
        EXPECT_TRUE(graphics.HasShader("Deferred_PS"));
        EXPECT_FALSE(graphics.HasShader(extra));
    }
    // Then under a copy holding one shader more, which goes afterwards.
    const fs::path copy = CopyWithExtraShader(extra);
    {
        const GameTest::EngineServices services(copy);
        EXPECT_TRUE(graphics.HasShader(extra)) << "the renderer read the shaders of an earlier root";
        EXPECT_TRUE(graphics.HasShader("Deferred_PS"));
    }
    fs::remove_all(copy);
    // Back under the staged root, with the copy gone: every built-in shader is found again.
    {
        const GameTest::EngineServices services;
        EXPECT_TRUE(graphics.HasShader("Deferred_PS"));
        EXPECT_FALSE(graphics.HasShader(extra));
    }
}
}  // namespace
