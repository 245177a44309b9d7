// Loading compiled shaders into the graphics engine's table: names, keys, the folder boundary, malformed
// files, loading a whole folder and look-up, on the null GPU backend.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "ShaderTestTree.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Material.h"
#include "engine/render/PipelineStateDesc.h"
#include "engine/render/RHIDevice.h"
#include "platform/gpu/shader/CompiledShader.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WatchedFifo.h"

#include "tests/support/LogCapture.h"

namespace fs = std::filesystem;

namespace
{

// The log names the path once, as one that runs into a loop of symbolic links.
void ExpectNamedOnce(const std::string& text, const std::string& named)
{
    const std::string line = "Asset \"" + named +
                             "\" refused: its path runs into a loop of symbolic links (Too many levels of "
                             "symbolic links); it is left out\n";
    const std::size_t first = text.find(line);
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(first == std::string::npos ? first : text.find("\"" + named + "\"", first + line.size()),
              std::string::npos)
        << "once:\n"
        << text;
}

class ShaderLoading : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(engine.IsInitialized()); }

    GraphicsEngine& engine = ShaderTestEngine();
    const ShaderTestTree& tree = ShaderTree();
};

TEST_F(ShaderLoading, NamesAndPathsInsideTheFolderLoadUnderTheirLowerCaseKey)
{
    const std::vector<std::uint8_t> pixel = PixelContainer();
    const std::vector<std::uint8_t> vertex = VertexContainer();
    WriteFile(tree.compiled / "Deferred_PS.cso", pixel);
    WriteFile(tree.compiled / "Sub" / "Blur_VS.cso", vertex);
    struct Case
    {
        fs::path name;
        const char* key;
        ShaderKind kind;
        const std::vector<std::uint8_t>* bytes;
    };
    const Case cases[] = {
        {"Deferred_PS", "deferred_ps", ShaderKind::Pixel, &pixel},
        {"Deferred_PS.cso", "deferred_ps", ShaderKind::Pixel, &pixel},
        {"Deferred_PS.hlsl", "deferred_ps", ShaderKind::Pixel, &pixel},
        {"Sub/../Deferred_PS", "deferred_ps", ShaderKind::Pixel, &pixel},
        // An absolute path is taken as it is, whatever the working directory.
        {tree.compiled / "Deferred_PS", "deferred_ps", ShaderKind::Pixel, &pixel},
        {"Sub/Blur_VS", "sub/blur_vs", ShaderKind::Vertex, &vertex},
        {tree.compiled / "Sub" / "Blur_VS.cso", "sub/blur_vs", ShaderKind::Vertex, &vertex},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(engine.LoadCompiledShader(c.name)) << c.name;
        ASSERT_TRUE(engine.HasShader(c.key)) << c.name;
        const Shader& shader = engine.GetShader(c.key);
        EXPECT_EQ(shader.name, c.key) << c.name;
        EXPECT_EQ(shader.kind, c.kind) << c.name;
        EXPECT_EQ(BytecodeOf(engine, c.key), *c.bytes) << c.name;
    }
    EXPECT_FALSE(engine.HasShader("blur_vs")) << "a subfolder shader is keyed by its folder too";
    EXPECT_FALSE(engine.LoadCompiledShader("Sub/Missing_PS"));
}

TEST_F(ShaderLoading, ALoadedShaderIsNotReadAgain)
{
    const fs::path path = tree.compiled / "Again" / "Once_PS.cso";
    const std::vector<std::uint8_t> original = PixelContainer(0.25f);
    const std::vector<std::uint8_t> garbage = {'n', 'o', 't', ' ', 'a', ' ', 's', 'h', 'a', 'd', 'e', 'r'};
    WriteFile(path, original);
    ASSERT_TRUE(engine.LoadCompiledShader("Again/Once_PS"));
    // The file now holds bytes that are refused when read, so only the table can answer true.
    WriteFile(path, garbage);
    WriteFile(tree.compiled / "Again" / "Other_PS.cso", garbage);
    EXPECT_FALSE(engine.LoadCompiledShader("Again/Other_PS"));
    EXPECT_TRUE(engine.LoadCompiledShader("Again/Once_PS"));
    EXPECT_TRUE(engine.LoadCompiledShader(tree.compiled / "Again" / ".." / "Again" / "Once_PS.hlsl"));
    EXPECT_EQ(BytecodeOf(engine, "again/once_ps"), original);
}

TEST_F(ShaderLoading, PathsLeadingOutOfTheFolderAreRefused)
{
    const std::vector<std::uint8_t> pixel = PixelContainer();
    WriteFile(tree.root / "Assets" / "Outside_PS.cso", pixel);
    WriteFile(tree.root / "Far_PS.cso", pixel);
    // A neighbour whose name begins with the folder's name is still outside it.
    WriteFile(tree.root / "Assets" / "ShadersOld" / "Old_PS.cso", pixel);
    const fs::path names[] = {
        "../Outside_PS",
        "Sub/../../Outside_PS.cso",
        "../../Far_PS",
        "../ShadersOld/Old_PS",
        tree.root / "Assets" / "Outside_PS.cso",
        tree.root / "Far_PS",
        tree.root / "Assets" / "ShadersOld" / "Old_PS.cso",
    };
    for (const fs::path& name : names)
    {
        EXPECT_FALSE(engine.LoadCompiledShader(name)) << name;
    }
    for (const char* key :
         {"outside_ps", "../outside_ps", "far_ps", "../../far_ps", "old_ps", "../shadersold/old_ps"})
    {
        EXPECT_FALSE(engine.HasShader(key)) << key;
    }
}

TEST_F(ShaderLoading, MalformedCompiledShadersAreRefusedAndChangeNothing)
{
    const std::vector<std::uint8_t> valid = PixelContainer();
    std::vector<std::uint8_t> wrongTag = valid;
    wrongTag[3] = 'X';
    std::vector<std::uint8_t> noise(256);
    std::mt19937 random(11);
    for (std::uint8_t& byte : noise)
    {
        byte = static_cast<std::uint8_t>(random());
    }
    const std::vector<std::uint8_t> cases[] = {
        std::vector<std::uint8_t>(valid.begin(), valid.end() - 5),
        wrongTag,
        noise,
        {},
    };
    const std::vector<ShaderDiagnostic> diagnostics = engine.GetShaderDiagnostics();
    int index = 0;
    for (const std::vector<std::uint8_t>& bytes : cases)
    {
        const std::string name = "Malformed" + std::to_string(index++) + "_PS";
        WriteFile(tree.compiled / (name + ".cso"), bytes);
        EXPECT_FALSE(engine.LoadCompiledShader(name)) << name;
        EXPECT_FALSE(engine.HasShader(name)) << name;

        // The device leaves the record as it was.
        Shader record;
        record.name = "kept";
        record.kind = ShaderKind::Vertex;
        EXPECT_FALSE(engine.GetDevice()->LoadShaderBlob(name, bytes.data(), bytes.size(), record)) << name;
        EXPECT_EQ(record.name, "kept");
        EXPECT_EQ(record.kind, ShaderKind::Vertex);
        EXPECT_EQ(record.bytecode, nullptr);
    }
    EXPECT_EQ(engine.GetShaderDiagnostics().size(), diagnostics.size());
}

// A container compiled from `source`, whose one integer constant of value 4093 is made `length`: what the
// build's compiler would have refused.
std::vector<std::uint8_t> ContainerWithLength(const std::string& source, std::uint32_t length)
{
    const std::vector<std::uint8_t> bytes = RenderTest::CompileHlsl(source, Kiv::GpuShader::HlslStage::Pixel);
    std::optional<Kiv::GpuShader::CompiledShader> shader =
        Kiv::GpuShader::CompiledShader::Parse(bytes.data(), bytes.size());
    EXPECT_TRUE(shader.has_value());
    if (!shader)
    {
        return {};
    }
    constexpr std::uint32_t OpConstant = 43;
    std::vector<std::uint32_t>& words = shader->spirv;
    int replaced = 0;
    for (std::size_t pos = 5; pos < words.size() && (words[pos] >> 16) != 0; pos += words[pos] >> 16)
    {
        if ((words[pos] & 0xFFFF) == OpConstant && (words[pos] >> 16) == 4 && words[pos + 3] == 4093)
        {
            words[pos + 3] = length;
            ++replaced;
        }
    }
    EXPECT_EQ(replaced, 1) << source;
    return shader->Serialize();
}

// A compiled shader beyond what a Direct3D 11 device runs, made elsewhere than by the build, is refused
// when loaded, before the GPU layer sees it, as any refused shader is: a material naming it is not set up.
TEST_F(ShaderLoading, ShadersBeyondTheDeviceAreRefusedWhenLoaded)
{
    const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
        {"BeyondBuffer_PS", ContainerWithLength("cbuffer B : register(b0) { float4 a[4093]; }\n"
                                                "float4 main(float4 p : SV_Position) : SV_Target"
                                                " { return a[(int)p.x]; }",
                                                70000)},
        {"BeyondArray_PS", ContainerWithLength("float4 main(float4 p : SV_Position) : SV_Target\n"
                                               "{ float a[4093]; a[(int)p.x] = 1; return a[(int)p.y]; }",
                                               200000)},
    };
    WriteFile(tree.compiled / "BeyondAny_VS.cso", VertexContainer());
    for (const auto& [name, bytes] : cases)
    {
        ASSERT_FALSE(bytes.empty()) << name;
        WriteFile(tree.compiled / (std::string(name) + ".cso"), bytes);
        EXPECT_FALSE(engine.LoadCompiledShader(name)) << name;
        EXPECT_FALSE(engine.HasShader(name)) << name;
        Shader record;
        std::string reason;
        EXPECT_FALSE(engine.GetDevice()->LoadShaderBlob(name, bytes.data(), bytes.size(), record, &reason));
        EXPECT_NE(reason.find("at most 4096"), std::string::npos) << name << ": " << reason;

        PipelineStateDesc desc;
        desc.name = std::string("M_") + name;
        desc.vertexShader = "BeyondAny_VS";
        desc.pixelShader = name;
        Material material;
        EXPECT_FALSE(engine.CreateMaterialPipeline(desc, material)) << name;
    }
}

TEST_F(ShaderLoading, GetShaderIgnoresLetterCaseAndRefusesUnknownNames)
{
    WriteFile(tree.compiled / "Lookup_PS.cso", PixelContainer());
    ASSERT_TRUE(engine.LoadCompiledShader("Lookup_PS"));
    for (const char* name : {"Lookup_PS", "LOOKUP_PS", "lookup_ps"})
    {
        EXPECT_TRUE(engine.HasShader(name)) << name;
        EXPECT_EQ(engine.GetShader(name).name, "lookup_ps") << name;
    }
    EXPECT_FALSE(engine.HasShader("Lookup"));
    try
    {
        engine.GetShader("Lookup");
        ADD_FAILURE() << "no exception";
    }
    catch (const std::out_of_range& error)
    {
        EXPECT_STREQ(error.what(), "invalid unordered_map<K, T> key");
    }
}

TEST_F(ShaderLoading, LoadAllShadersLoadsEveryFileOfTheFolderByStem)
{
    WriteFile(tree.compiled / "AllA_PS.cso", PixelContainer());
    WriteFile(tree.compiled / "AllB_VS.cso", VertexContainer());
    WriteText(tree.compiled / "AllB_VS.hlsl", "source beside its compiled shader");
    WriteText(tree.compiled / "AllCommon.hlsl", "an include without a compiled shader");
    WriteText(tree.compiled / "AllNotes.txt", "not a shader");
    WriteFile(tree.compiled / "AllSub" / "AllC_PS.cso", PixelContainer());

    engine.LoadAllShaders();

    for (const char* key : {"alla_ps", "allb_vs"})
    {
        EXPECT_TRUE(engine.HasShader(key)) << key;
    }
    for (const char* key : {"allsub/allc_ps", "allc_ps", "allcommon", "allnotes", "allsub"})
    {
        EXPECT_FALSE(engine.HasShader(key)) << key;
    }
    EXPECT_EQ(engine.GetShader("allb_vs").kind, ShaderKind::Vertex);
}

// Start-up loads every file of the folder: a FIFO named like a compiled shader would hold it until a writer
// came, and a file of any size would be read whole. Each is refused unread, named in the log with the
// reason, as an unreadable shader is; the shaders beside them load.
TEST_F(ShaderLoading, FifosAndOversizedFilesAreRefusedUnread)
{
    const fs::path fifo = tree.compiled / "UnreadFifo_PS.cso";
    const fs::path huge = tree.compiled / "UnreadHuge_PS.cso";
    KivTest::WatchedFifo watched(fifo);
    ASSERT_TRUE(watched.Made());
    WriteFile(tree.compiled / "UnreadBeside_PS.cso", PixelContainer());
    WriteText(huge, "KCSO");
    fs::resize_file(huge, Kiv::GpuShader::CompiledShader::MaxFileBytes + 1);
    {
        const KivTest::LogCapture log;
        engine.LoadAllShaders();
        const std::string text = log.Text();
        // The content reader names each, by its path, with what it is.
        EXPECT_NE(text.find("UnreadFifo_PS.cso\" refused: it is a named pipe, not a regular file"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("UnreadHuge_PS.cso\" refused: it holds " +
                            std::to_string(Kiv::GpuShader::CompiledShader::MaxFileBytes + 1) + " bytes"),
                  std::string::npos)
            << text;
    }
    EXPECT_FALSE(watched.Release()) << "the FIFO was opened";
    EXPECT_FALSE(engine.HasShader("unreadfifo_ps"));
    EXPECT_FALSE(engine.HasShader("unreadhuge_ps"));
    EXPECT_TRUE(engine.HasShader("unreadbeside_ps"));
    fs::remove(huge);
}

// A shader name or path that the file system cannot follow (materials name shaders) names no shader: it is
// missing, and named once with what happened; it raised the file system's error, which ended a level's load
// or start-up. A folder entry it cannot follow is left out of loading the whole folder the same way.
TEST_F(ShaderLoading, PathsTheFileSystemCannotFollowAreMissingShadersNamedOnce)
{
    const fs::path loop = tree.compiled / "Loop";
    fs::create_symlink(loop, loop);
    const fs::path sourceLoop = tree.sources / "Loop";
    fs::create_symlink(sourceLoop, sourceLoop);
    const std::string compiledName = "Shaders/Loop/X_PS";  // under the asset root, as the log names it
    const std::string sourceName = (sourceLoop / "X_PS").string();
    struct Case
    {
        const char* what;
        std::function<bool()> call;
        std::string named;
    };
    const Case cases[] = {
        {"compiled name through a link loop", [&] { return engine.LoadCompiledShader("Loop/X_PS"); },
         compiledName},
        {"compiled path through a link loop", [&] { return engine.LoadCompiledShader(loop / "X_PS"); },
         compiledName},
        {"source name through a link loop",
         [&] { return engine.CompileShader(ShaderKind::Pixel, "Loop/X_PS", false); }, sourceName},
        {"source path through a link loop",
         [&] { return engine.CompileShader(ShaderKind::Pixel, sourceLoop / "X_PS", false); }, sourceName},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const KivTest::LogCapture log;
        bool loaded = true;
        EXPECT_NO_THROW(loaded = c.call());
        EXPECT_FALSE(loaded);
        ExpectNamedOnce(log.Text(), c.named);
    }

    // An entry of the folder that is a loop of links, beside a shader that loads.
    const fs::path loopEntry = tree.compiled / "LoopEntry_PS.cso";
    fs::create_symlink(loopEntry.filename(), loopEntry);
    WriteFile(tree.compiled / "BesideLoop_PS.cso", PixelContainer());
    {
        const KivTest::LogCapture log;
        EXPECT_NO_THROW(engine.LoadAllShaders());
        EXPECT_TRUE(engine.HasShader("besideloop_ps"));
        EXPECT_FALSE(engine.HasShader("loopentry_ps"));
        ExpectNamedOnce(log.Text(), "Shaders/LoopEntry_PS.cso");
    }
    fs::remove(loopEntry);
    fs::remove(loop);
    fs::remove(sourceLoop);
}

}  // namespace
