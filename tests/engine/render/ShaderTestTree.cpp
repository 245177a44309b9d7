/*
 * Gives shader tests a private folder tree, an engine on the Null GPU backend and small compiled
 * shaders. The tree is made on first use and the global asset root and executable directory are
 * pointed at it; the engine accessor does this before it initializes the engine. Tests then write
 * containers or text to files and can read back the bytecode the engine holds.
 */
#include "ShaderTestTree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "RenderTestSupport.h"
#include "engine/assets/AssetRoots.h"
#include "engine/render/GraphicsEngine.h"
#include "platform/gpu/Gpu.h"

namespace fs = std::filesystem;

namespace
{

struct OwnedTree
{
    OwnedTree()
    {
        // The process id keeps test programs that run at the same time apart. A folder left behind
        // under the same id is removed next.
        tree.root =
            fs::weakly_canonical(fs::temp_directory_path() / ("kiv_shaders_" + std::to_string(::getpid())));
        fs::remove_all(tree.root);
        tree.compiled = tree.root / "Assets" / "Shaders";
        tree.sources = tree.root / "Shaders";
        fs::create_directories(tree.compiled);
        fs::create_directories(tree.sources);
        fs::create_directories(tree.root / "bin");
        EngineAssetRoot = tree.root / "Assets";
        ExecutableDirectory = tree.root / "bin";
    }
    ~OwnedTree()
    {
        // The overload with an error code does not throw; an exception leaving a destructor would
        // end the program.
        std::error_code ignored;
        fs::remove_all(tree.root, ignored);
    }
    ShaderTestTree tree;
};

}  // namespace

const ShaderTestTree& ShaderTree()
{
    // Built once, on the first call, and removed when the program exits.
    static const OwnedTree owned;
    return owned.tree;
}

GraphicsEngine& ShaderTestEngine()
{
    ShaderTree();
    GraphicsEngine& engine = GraphicsEngine::GetInstance();
    if (!engine.IsInitialized())
    {
        EXPECT_TRUE(engine.InitializeHeadlessDevice(Kiv::Gpu::BackendKind::Null, 64, 64, false));
    }
    return engine;
}

std::vector<std::uint8_t> PixelContainer(float red)
{
    return RenderTest::CompileHlsl(
        "float4 main() : SV_Target { return float4(" + std::to_string(red) + ", 0, 0, 1); }",
        Kiv::GpuShader::HlslStage::Pixel);
}

std::vector<std::uint8_t> VertexContainer()
{
    return RenderTest::CompileHlsl("float4 main(float3 p : POSITION) : SV_Position { return float4(p, 1); }",
                                   Kiv::GpuShader::HlslStage::Vertex);
}

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // ASSERT_TRUE only leaves this function, so the calling test goes on after a failure.
    ASSERT_TRUE(file.good()) << path;
}

void WriteText(const fs::path& path, std::string_view text)
{
    WriteFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::vector<std::uint8_t> BytecodeOf(const GraphicsEngine& engine, std::string_view name)
{
    const Shader& shader = engine.GetShader(name);
    const auto* bytes = static_cast<const std::uint8_t*>(shader.GetBytecode());
    return std::vector<std::uint8_t>(bytes, bytes + shader.GetBytecodeSize());
}
