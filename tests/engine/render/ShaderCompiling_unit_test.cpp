// Compiling shader sources at run time: where sources are found, includes beside their includer, the
// diagnostics of failed compiles, forced recompiles and the source-folder boundary, on the null backend.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ShaderTestTree.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/RHIDevice.h"
#include "engine/render/ShaderInclude.h"
#include "engine/render/ShaderInfo.h"
#include "platform/gpu/shader/HlslCompiler.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WatchedFifo.h"

namespace fs = std::filesystem;

namespace
{

constexpr const char* RedPixelShader = "float4 main() : SV_Target { return float4(1, 0, 0, 1); }\n";

class ShaderCompiling : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(engine.IsInitialized()); }

    // Diagnostics a failed compile must replace, and a successful or refused one must leave.
    void PlantDiagnostics()
    {
        ShaderDiagnostic planted;
        planted.file = "planted";
        engine.SetShaderDiagnostics({planted, planted});
    }
    bool DiagnosticsArePlanted() const
    {
        const std::vector<ShaderDiagnostic>& list = engine.GetShaderDiagnostics();
        return list.size() == 2 && list[0].file == "planted";
    }

    ShaderKind ReflectedKind(std::string_view name) const
    {
        const Shader& shader = engine.GetShader(name);
        return engine.GetDevice()->ReflectShader(shader.GetBytecode(), shader.GetBytecodeSize()).kind;
    }

    GraphicsEngine& engine = ShaderTestEngine();
    const ShaderTestTree& tree = ShaderTree();
};

TEST_F(ShaderCompiling, SourcesAreFoundInTheSourceFolderAndKeyedByLowerCaseStem)
{
    WriteText(tree.sources / "Tint_PS.hlsl", RedPixelShader);
    WriteText(tree.sources / "Deep" / "Place_VS.hlsl",
              "float4 main(float3 p : POSITION) : SV_Position { return float4(p, 1); }\n");
    struct Case
    {
        fs::path name;
        ShaderKind kind;
        const char* key;
    };
    const Case cases[] = {
        {"Tint_PS", ShaderKind::Pixel, "tint_ps"},
        {"Tint_PS.hlsl", ShaderKind::Pixel, "tint_ps"},
        {"Tint_PS.cso", ShaderKind::Pixel, "tint_ps"},
        {tree.sources / "Tint_PS", ShaderKind::Pixel, "tint_ps"},
        {"Deep/Place_VS", ShaderKind::Vertex, "place_vs"},
    };
    for (const Case& c : cases)
    {
        engine.SetShaderDiagnostics({});
        ASSERT_TRUE(engine.CompileShader(c.kind, c.name, true)) << c.name;
        ASSERT_TRUE(engine.HasShader(c.key)) << c.name;
        const Shader& shader = engine.GetShader(c.key);
        EXPECT_EQ(shader.name, c.key);
        EXPECT_EQ(shader.kind, c.kind);
        EXPECT_EQ(ReflectedKind(c.key), c.kind) << "the record holds a compiled shader of that stage";
    }
    EXPECT_FALSE(engine.HasShader("deep/place_vs"));
    EXPECT_FALSE(engine.CompileShader(ShaderKind::Pixel, "Missing_PS", false));

    // No shader kind, and stages that are not compiled at run time, are refused.
    for (ShaderKind kind : {ShaderKind::None, ShaderKind::Geometry, ShaderKind::Hull, ShaderKind::Domain})
    {
        WriteText(tree.sources / "Kindless.hlsl", RedPixelShader);
        EXPECT_FALSE(engine.CompileShader(kind, "Kindless", false)) << static_cast<int>(kind);
        EXPECT_FALSE(engine.HasShader("kindless"));
    }
}

TEST_F(ShaderCompiling, IncludesResolveBesideTheFileThatIncludesThem)
{
    // Each wrong candidate holds text that does not compile, so success shows every include took the
    // file beside its includer: Main_PS -> nested/First -> nested/Inner, then Main_PS -> Second.
    const fs::path fixtures = fs::path(std::getenv("KIV_SOURCE_DIR")) / "tests" / "platform" / "gpu" /
                              "shader" / "fixtures" / "includes";
    fs::copy(fixtures, tree.sources / "includes",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    PlantDiagnostics();
    EXPECT_TRUE(engine.CompileShader(ShaderKind::Pixel, "includes/Main_PS", false));
    EXPECT_TRUE(engine.HasShader("main_ps"));
    EXPECT_TRUE(DiagnosticsArePlanted());
}

TEST(ShaderInclude, FolderStackFollowsOpenAndClose)
{
    const ShaderTestTree& tree = ShaderTree();
    const fs::path base = tree.sources / "stack";
    WriteText(base / "Top.hlsl", "top");
    WriteText(base / "Leaf.hlsl", "outer leaf");
    WriteText(base / "inner" / "Middle.hlsl", "middle");
    WriteText(base / "inner" / "Leaf.hlsl", "inner leaf");
    WriteText(base / "Empty.hlsl", "");

    ShaderInclude include(base);
    auto open = [&](const char* name)
    {
        const void* data = nullptr;
        std::size_t size = 0;
        if (!include.Open(name, &data, &size))
        {
            return std::pair<std::string, const void*>("<refused>", nullptr);
        }
        return std::pair<std::string, const void*>(std::string(static_cast<const char*>(data), size), data);
    };
    const auto middle = open("inner/Middle.hlsl");
    EXPECT_EQ(middle.first, "middle");
    const auto innerLeaf = open("Leaf.hlsl");  // beside Middle.hlsl
    EXPECT_EQ(innerLeaf.first, "inner leaf");
    EXPECT_EQ(open("../Missing.hlsl").first, "<refused>");  // a refusal opens no folder
    include.Close(innerLeaf.second);
    const auto again = open("Leaf.hlsl");  // Middle.hlsl is still open
    EXPECT_EQ(again.first, "inner leaf");
    include.Close(again.second);
    include.Close(middle.second);
    const auto outerLeaf = open("Leaf.hlsl");  // back at the base folder
    EXPECT_EQ(outerLeaf.first, "outer leaf");
    const auto empty = open("Empty.hlsl");
    EXPECT_EQ(empty.first, "");
    EXPECT_NE(empty.second, nullptr);
    include.Close(empty.second);
    include.Close(outerLeaf.second);
    EXPECT_EQ(open("stack/Top.hlsl").first, "<refused>") << "names resolve from the base folder itself";
    // A folder is no file, whether named or the base folder itself.
    EXPECT_EQ(open("inner").first, "<refused>");
    EXPECT_EQ(open("").first, "<refused>");
    EXPECT_EQ(open(".").first, "<refused>");
}

// Only a regular file of at most MaxFileBytes is read: a FIFO would hold the compile until a writer came,
// a device would be read without end, and neither is waited for.
TEST(ShaderInclude, OnlyRegularFilesOfBoundedSizeAreRead)
{
    const ShaderTestTree& tree = ShaderTree();
    const fs::path base = tree.sources / "bounded";
    fs::remove_all(base);
    fs::create_directories(base);
    ASSERT_EQ(::mkfifo((base / "Fifo.hlsl").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", base / "Zero.hlsl");
    WriteText(base / "Over.hlsl", "over");
    fs::resize_file(base / "Over.hlsl", ShaderInclude::MaxFileBytes + 1);
    WriteText(base / "AtLimit.hlsl", "at the limit");
    fs::resize_file(base / "AtLimit.hlsl", ShaderInclude::MaxFileBytes);

    ShaderInclude include(base);
    for (const char* name : {"Fifo.hlsl", "Zero.hlsl", "/dev/zero", "Over.hlsl"})
    {
        const void* data = nullptr;
        std::size_t size = 0;
        EXPECT_FALSE(include.Open(name, &data, &size)) << name;
    }
    const void* data = nullptr;
    std::size_t size = 0;
    ASSERT_TRUE(include.Open("AtLimit.hlsl", &data, &size));
    EXPECT_EQ(size, ShaderInclude::MaxFileBytes);
    EXPECT_EQ(std::string(static_cast<const char*>(data), 12), "at the limit");
    include.Close(data);
    fs::remove_all(base);
}

// A source is read only when it is a regular file of at most MaxSourceBytes, as an include is: a FIFO is
// refused without waiting for a writer, a larger file without reading it, each named in the log.
TEST_F(ShaderCompiling, FifosAndOversizedSourcesAreRefusedUnread)
{
    const fs::path fifo = tree.sources / "UnreadFifo_PS.hlsl";
    const fs::path huge = tree.sources / "UnreadHuge_PS.hlsl";
    KivTest::WatchedFifo watched(fifo);
    ASSERT_TRUE(watched.Made());
    WriteText(huge, RedPixelShader);
    fs::resize_file(huge, Kiv::GpuShader::HlslCompiler::MaxSourceBytes + 1);
    {
        const KivTest::LogCapture log;
        EXPECT_FALSE(engine.CompileShader(ShaderKind::Pixel, "UnreadFifo_PS", false));
        EXPECT_FALSE(engine.CompileShader(ShaderKind::Pixel, "UnreadHuge_PS", false));
        const std::string text = log.Text();
        // The content reader names each, by its path, with what it is.
        EXPECT_NE(text.find("UnreadFifo_PS.hlsl\" refused: it is a named pipe, not a regular file"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("UnreadHuge_PS.hlsl\" refused: it holds " +
                            std::to_string(Kiv::GpuShader::HlslCompiler::MaxSourceBytes + 1) + " bytes"),
                  std::string::npos)
            << text;
    }
    EXPECT_FALSE(watched.Release()) << "the FIFO was opened";
    EXPECT_FALSE(engine.HasShader("unreadfifo_ps"));
    EXPECT_FALSE(engine.HasShader("unreadhuge_ps"));
    fs::remove(huge);
}

TEST_F(ShaderCompiling, FailedCompilesReplaceTheDiagnostics)
{
    WriteText(tree.sources / "parts" / "Broken.hlsl",
              "float4 Helper()\n{\n    return undeclared_value;\n}\n");
    struct Case
    {
        const char* name;
        const char* source;
        fs::path file;  // where the first message points
        std::int32_t line;
        const char* messagePart;
    };
    const Case cases[] = {
        {"Syntax_PS", "float4 main() : SV_Target\n{\n    return 1\n}\n", tree.sources / "Syntax_PS.hlsl", 4,
         ""},
        {"NoInclude_PS", "#include \"Nowhere.hlsl\"\nfloat4 main() : SV_Target { return 0; }\n",
         tree.sources / "NoInclude_PS.hlsl", 1, "Nowhere.hlsl"},
        {"InInclude_PS", "#include \"parts/Broken.hlsl\"\nfloat4 main() : SV_Target { return Helper(); }\n",
         tree.sources / "parts" / "Broken.hlsl", 3, "undeclared_value"},
    };
    for (const Case& c : cases)
    {
        WriteText(tree.sources / (std::string(c.name) + ".hlsl"), c.source);
        PlantDiagnostics();
        EXPECT_FALSE(engine.CompileShader(ShaderKind::Pixel, c.name, false)) << c.name;
        EXPECT_FALSE(engine.HasShader(c.name)) << c.name;
        const std::vector<ShaderDiagnostic>& list = engine.GetShaderDiagnostics();
        ASSERT_FALSE(list.empty()) << c.name;
        EXPECT_FALSE(DiagnosticsArePlanted()) << c.name;
        const ShaderDiagnostic& first = list.front();
        EXPECT_EQ(first.file, c.file.string()) << c.name;
        EXPECT_EQ(first.line, c.line) << c.name;
        EXPECT_GE(first.column, 1) << c.name;
        EXPECT_EQ(first.severity, "error") << c.name;
        EXPECT_EQ(first.code, "X3000") << c.name;
        EXPECT_FALSE(first.message.empty()) << c.name;
        EXPECT_NE(first.message.find(c.messagePart), std::string::npos) << c.name << ": " << first.message;
        for (const ShaderDiagnostic& d : list)
        {
            EXPECT_NE(d.file, "planted");
        }
    }
}

TEST_F(ShaderCompiling, ForcedCompileReplacesTheEntryAndAFailedOneKeepsIt)
{
    const fs::path path = tree.sources / "Swap_PS.hlsl";
    WriteText(path, RedPixelShader);
    // Forced: the shared engine may hold an entry of this name from an earlier run of the test.
    ASSERT_TRUE(engine.CompileShader(ShaderKind::Pixel, "Swap_PS", true));
    const std::vector<std::uint8_t> red = BytecodeOf(engine, "swap_ps");

    WriteText(path, "float4 main() : SV_Target { return float4(0, 1, 0, 1); }\n");
    EXPECT_TRUE(engine.CompileShader(ShaderKind::Pixel, "Swap_PS", false));
    EXPECT_EQ(BytecodeOf(engine, "swap_ps"), red) << "without force the entry stays";
    EXPECT_TRUE(engine.CompileShader(ShaderKind::Pixel, "Swap_PS", true));
    const std::vector<std::uint8_t> green = BytecodeOf(engine, "swap_ps");
    EXPECT_NE(green, red);

    WriteText(path, "float4 main() : SV_Target { return oops; }\n");
    EXPECT_FALSE(engine.CompileShader(ShaderKind::Pixel, "Swap_PS", true));
    EXPECT_EQ(BytecodeOf(engine, "swap_ps"), green) << "a failed forced compile leaves the entry";
}

// The front end crashes on some malformed sources: such a compile fails as any other does, the table keeps
// what it held under that key, the diagnostics name the source and the crash, and compiles go on.
TEST_F(ShaderCompiling, AFrontEndCrashIsAFailedCompileThatKeepsTheTable)
{
    const fs::path path = tree.sources / "Crashing_PS.hlsl";
    WriteText(path, RedPixelShader);
    ASSERT_TRUE(engine.CompileShader(ShaderKind::Pixel, "Crashing_PS", true));
    const std::vector<std::uint8_t> red = BytecodeOf(engine, "crashing_ps");

    WriteText(path, "float4 main(float4 <int a = 1;> : SV_Position) : SV_Target { return 0; }\n");
    PlantDiagnostics();
    EXPECT_FALSE(engine.CompileShader(ShaderKind::Pixel, "Crashing_PS", true));
    EXPECT_EQ(BytecodeOf(engine, "crashing_ps"), red) << "the failed compile leaves the entry";
    const std::vector<ShaderDiagnostic>& list = engine.GetShaderDiagnostics();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].file, path.string());
    EXPECT_EQ(list[0].line, 1);
    EXPECT_EQ(list[0].severity, "error");
    EXPECT_EQ(list[0].code, "X3000");
    EXPECT_EQ(list[0].message.rfind("the shader compiler crashed (signal ", 0), 0u) << list[0].message;

    WriteText(tree.sources / "AfterCrash_PS.hlsl", RedPixelShader);
    EXPECT_TRUE(engine.CompileShader(ShaderKind::Pixel, "AfterCrash_PS", true));
    EXPECT_TRUE(engine.HasShader("aftercrash_ps"));
}

TEST_F(ShaderCompiling, SourcesOutsideTheSourceFolderAreRefused)
{
    WriteText(tree.root / "Outside_PS.hlsl", RedPixelShader);
    WriteText(tree.root / "ShadersOld" / "Old_PS.hlsl", RedPixelShader);
    WriteText(tree.root / "Broken_PS.hlsl", "not hlsl at all");
    const fs::path names[] = {
        "../Outside_PS",
        "Deep/../../Outside_PS.hlsl",
        "../ShadersOld/Old_PS",
        tree.root / "Outside_PS.hlsl",
        tree.root / "ShadersOld" / "Old_PS",
        "../Broken_PS",  // refused before it is read: the diagnostics stay
    };
    PlantDiagnostics();
    for (const fs::path& name : names)
    {
        EXPECT_FALSE(engine.CompileShader(ShaderKind::Pixel, name, true)) << name;
    }
    // A name that exists as given, relative to the working directory, is held to the same boundary.
    const fs::path workingDirectory = fs::current_path();
    fs::current_path(tree.root);
    EXPECT_FALSE(engine.CompileShader(ShaderKind::Pixel, "Outside_PS.hlsl", true));
    fs::current_path(workingDirectory);

    for (const char* key : {"outside_ps", "old_ps", "broken_ps"})
    {
        EXPECT_FALSE(engine.HasShader(key)) << key;
    }
    EXPECT_TRUE(DiagnosticsArePlanted());
}

}  // namespace
