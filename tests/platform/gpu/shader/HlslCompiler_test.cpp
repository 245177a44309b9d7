/*
 * Compiles small shaders through HlslCompiler::Compile and checks the results: SPIR-V, messages,
 * included files and default values. Where the code itself matters, the SPIR-V goes on to
 * GlslTranslator and the resulting GLSL is searched for the expected statements. Messages are
 * matched against one pattern, whose groups give the file, line, column, severity, code and text.
 * Includes are tested both from disk, with fixtures or a temporary folder, and through
 * RecordingHandler, which serves them from memory and logs every open and close. The order of that
 * log is part of what is tested, also when a compile fails or the front end crashes.
 */
#include "platform/gpu/shader/HlslCompiler.h"
#include "platform/gpu/shader/HlslDiagnostics.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "TestShaders.h"
#include "platform/gpu/shader/GlslTranslator.h"

namespace Kiv::GpuShader
{
namespace
{

using ShaderTest::FixtureDir;
using ShaderTest::ReadText;

// The pattern the engine reads compiler messages with.
const std::regex DiagnosticPattern(
    R"((.+)\((\d+),(\d+)(?:-(\d+))?\):\s*(error|warning)\s*([A-Z0-9]+):\s*(.+))");

// Files included from disk are reported by their resolved path, so an expected path must have its
// links and dot segments resolved the same way before the strings are compared.
std::string Canonical(const std::string& path)
{
    return std::filesystem::weakly_canonical(path).string();
}

// The suffix is case-sensitive, sits at the end of the file's own name, and needs something before
// it.
TEST(HlslStage, StageComesFromTheFileNameSuffix)
{
    struct Case
    {
        const char* name;
        std::optional<HlslStage> stage;
    };
    // The extension is optional, as "Fog_CS" shows. No stage comes from "_PS.hlsl", which has
    // nothing before the suffix, from "dir_PS/Common.hlsl", where the suffix belongs to the
    // folder, or from "Thing_HS.hlsl".
    const Case cases[] = {
        {"Deferred_PS.hlsl", HlslStage::Pixel},
        {"Forward_GS.hlsl", HlslStage::Geometry},
        {"some/dir/Mesh_VS.hlsl", HlslStage::Vertex},
        {"Fog_CS", HlslStage::Compute},
        {"Common.hlsl", std::nullopt},
        {"Deferred_ps.hlsl", std::nullopt},
        {"_PS.hlsl", std::nullopt},
        {"Thing_HS.hlsl", std::nullopt},
        {"dir_PS/Common.hlsl", std::nullopt},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(StageFromFileName(c.name), c.stage) << c.name;
    }
}

// Each source is about the least its stage accepts: a position for the vertex shader, a colour for
// the pixel shader, maxvertexcount for geometry and numthreads for compute.
TEST(HlslCompiler, CompilesEveryStageToSpirv)
{
    struct Case
    {
        HlslStage stage;
        const char* source;
    };
    const Case cases[] = {
        {HlslStage::Vertex, "float4 main(float3 p : POSITION) : SV_Position { return float4(p, 1); }"},
        {HlslStage::Pixel, "float4 main() : SV_Target { return float4(1, 0, 0, 1); }"},
        {HlslStage::Geometry,
         "struct V { float4 p : SV_Position; };\n"
         "[maxvertexcount(3)] void main(triangle V i[3], inout TriangleStream<V> s)\n"
         "{ for (int k = 0; k < 3; ++k) s.Append(i[k]); }"},
        {HlslStage::Compute,
         "RWTexture2D<float4> o : register(u0);\n[numthreads(1, 1, 1)] void main(uint3 id : "
         "SV_DispatchThreadID) { o[id.xy] = 1; }"},
    };
    for (const Case& c : cases)
    {
        HlslCompileResult result = HlslCompiler::Compile(c.source, "stage.hlsl", c.stage);
        ASSERT_TRUE(result.ok) << result.diagnostics;
        // A SPIR-V module opens with a header of five words, so more than five means that
        // instructions follow it. ASSERT is needed because the next line reads the first word.
        ASSERT_GT(result.shader.spirv.size(), 5u);
        EXPECT_EQ(result.shader.spirv[0], 0x07230203u);  // SPIR-V magic
        // The stage travels with the shader, which is later handed to the translator without a
        // stage beside it.
        EXPECT_EQ(result.shader.stage, c.stage);
    }
}

TEST(HlslCompiler, HullAndDomainStagesAreRefused)
{
    // The source is the same for both stages. What is tested is that the refusal reaches the
    // caller as a message in the engine's form, and not as a bare failure.
    for (HlslStage stage : {HlslStage::Hull, HlslStage::Domain})
    {
        HlslCompileResult result = HlslCompiler::Compile("float4 main() { return 0; }", "x.hlsl", stage);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(std::regex_search(result.diagnostics, DiagnosticPattern)) << result.diagnostics;
    }
}

// Direct3D 11 binds an array of structured or byte-address buffers as that many views, and Direct3D's
// compiler takes one however its type is spelt (a typedef, a typedef of a typedef, a macro, several
// declarators, a parameter) and flattens such a buffer held by a struct. The front end crashes on one,
// cannot read it or drops the code that writes it (a typedef'd array of append buffers compiled to an empty
// main), so each is refused before the front end parses it, saying what is not supported and naming the
// buffer, in every stage. A single buffer, whatever its spelling, and an array of typed buffers, compile
// as before, keeping every write.
TEST(HlslCompiler, ArraysOfStructuredBuffersAreRefusedSayingSoAndNotAsACrash)
{
    // Puts declarations and a body into a whole compute shader. COUNT is defined ahead of the
    // declarations, so "B[COUNT]" reaches the compiler as a macro and has to be recognised as an
    // array of four all the same.
    const auto compute = [](const std::string& declarations, const std::string& body)
    {
        return "#define COUNT 4\n" + declarations +
               "\n[numthreads(8, 1, 1)] void main(uint3 id : SV_DispatchThreadID) { " + body + " }";
    };
    // The pixel version makes its own id out of the position, so that bodies can index buffers
    // with id.x and id.y just as the compute ones do.
    const auto pixel = [](const std::string& declarations, const std::string& body)
    {
        return declarations + "\nfloat4 main(float4 p : SV_Position) : SV_Target { uint2 id = (uint2)p.xy; " +
               body + " return p; }";
    };
    // Builds the expected refusal for an array. The name is that of the variable and the type is
    // the underlying buffer type, even when the source spells it through a typedef or a macro. A
    // buffer in a struct is named with the struct, as in "Targets.Many".
    const auto array = [](const char* buffer, const char* type)
    {
        return "buffer " + std::string(buffer) + ": an array of " + type +
               " cannot be compiled here; declare each buffer on its own, at a register of its own";
    };
    // One source with its expected outcome. The last two fields have defaults, so a refused
    // compute case gives only the first three.
    struct Case
    {
        const char* what;
        std::string source;
        // Holds the text after "error X3000: ", without the line break.
        std::string refusal;  // empty: the source compiles
        HlslStage stage = HlslStage::Compute;
        // What the GLSL of a source that compiles does with the buffers, one text each.
        std::vector<std::string> kept = {};
    };
    // The refused cases come first, and the last three compile. A refusal depends on the
    // declaration, not on its use: the struct case has an empty body, and Fill is never called.
    // The typed RWBuffer array shows that being an array is not in itself the reason. A buffer
    // held by a struct is refused even when it stands alone, with a wording of its own.
    const Case cases[] = {
        {"four read-write buffers",
         compute("RWStructuredBuffer<float4> B[COUNT] : register(u0);",
                 "B[0][id.x] = 1; B[1][id.x] = 2; B[2][id.x] = 3; B[3][id.x] = 4;"),
         array("B", "RWStructuredBuffer")},
        {"read-only buffers of a nested element type",
         compute("StructuredBuffer<vector<float, 4> > S[2] : register(t0);\n"
                 "RWStructuredBuffer<float4> Output : register(u0);",
                 "Output[id.x] = S[1][id.x];"),
         array("S", "StructuredBuffer")},
        {"the second of two declarators",
         compute("RWStructuredBuffer<float4> One : register(u0), Many[2] : register(u1);",
                 "One[id.x] = 1; Many[1][id.x] = 2;"),
         array("Many", "RWStructuredBuffer")},
        {"byte-address buffers", compute("RWByteAddressBuffer Raw[2] : register(u0);", "Raw[1].Store(0, 1);"),
         array("Raw", "RWByteAddressBuffer")},
        {"append buffers", compute("AppendStructuredBuffer<float4> Queue[2];", "Queue[1].Append(1);"),
         array("Queue", "AppendStructuredBuffer")},
        // The front end crashed on this one.
        {"a typedef of read-write buffers",
         compute("typedef RWStructuredBuffer<float4> RB; RB B[COUNT] : register(u0);",
                 "B[0][id.x] = 1; B[1][id.x] = 2;"),
         array("B", "RWStructuredBuffer")},
        {"a typedef of a typedef of read-only buffers",
         compute("typedef StructuredBuffer<float4> SB; typedef SB Inputs;\nInputs S[2] : register(t0);\n"
                 "RWStructuredBuffer<float4> Output : register(u0);",
                 "Output[id.x] = S[0][id.x] + S[1][id.x];"),
         array("S", "StructuredBuffer")},
        // These compiled to an empty main, every append lost.
        {"a typedef of append buffers",
         compute("typedef AppendStructuredBuffer<float4> AB; AB B[2] : register(u0);",
                 "B[0].Append(1); B[1].Append(2);"),
         array("B", "AppendStructuredBuffer")},
        {"a typedef of one append buffer in an array",
         compute("typedef AppendStructuredBuffer<float4> AB; AB B[1] : register(u0);", "B[0].Append(1);"),
         array("B", "AppendStructuredBuffer")},
        {"a typedef of an array of buffers",
         compute("typedef RWByteAddressBuffer Pair[2]; Pair Raw : register(u0);", "Raw[1].Store(0, 1);"),
         array("Raw", "RWByteAddressBuffer")},
        {"a macro",
         compute("#define QUEUES(name) ConsumeStructuredBuffer<float4> name[2]\nQUEUES(In) : register(u0);\n"
                 "RWStructuredBuffer<float4> Output : register(u2);",
                 "Output[id.x] = In[1].Consume();"),
         array("In", "ConsumeStructuredBuffer")},
        {"the second of two declarators of a typedef",
         compute("typedef RWStructuredBuffer<float4> RB; RB One : register(u0), Many[2] : register(u1);",
                 "One[id.x] = 1; Many[1][id.x] = 2;"),
         array("Many", "RWStructuredBuffer")},
        {"a parameter after another",
         compute("typedef RWStructuredBuffer<float4> RB; RB B0 : register(u0); RB B1 : register(u1);\n"
                 "void Fill(uint at, RB targets[2]) { targets[1][at] = 1; }",
                 "B0[id.x] = 0; B1[id.x] = 1;"),
         array("targets", "RWStructuredBuffer")},
        {"a struct member",
         compute("typedef RWStructuredBuffer<float4> RB; struct Targets { RB Many[2]; };", ""),
         array("Targets.Many", "RWStructuredBuffer")},
        // Direct3D's compiler flattens a struct's buffer; the front end drops its appends, or fails the code.
        {"an append buffer held by a struct, in an array",
         compute("struct Queue { AppendStructuredBuffer<float4> Items; }; Queue Queues[2];",
                 "Queues[0].Items.Append(1); Queues[1].Items.Append(2);"),
         "buffer Queue.Items: the struct's AppendStructuredBuffer cannot be compiled here; declare each "
         "buffer "
         "on its own, outside any struct"},
        {"a typedef'd buffer held by an unnamed struct",
         compute("typedef RWStructuredBuffer<float4> RB; typedef struct { RB Target; } Holder; Holder One;",
                 "One.Target[id.x] = 1;"),
         "buffer Target: the struct's RWStructuredBuffer cannot be compiled here; declare each buffer on its "
         "own, outside any struct"},
        {"a typedef of read-write buffers in a pixel shader",
         pixel("typedef RWStructuredBuffer<float4> RB; RB B[4] : register(u1);",
               "B[0][id.x] = 1; B[3][id.y] = 2;"),
         array("B", "RWStructuredBuffer"), HlslStage::Pixel},
        {"single buffers",
         compute("RWStructuredBuffer<float4> One : register(u0), Two : register(u1); "
                 "StructuredBuffer<float4> In : register(t0);",
                 "One[id.x] = In[id.x]; Two[id.x] = 2;"),
         "",
         HlslStage::Compute,
         {"One_1._data[id.x] = In_1._data[id.x];", "Two_1._data[id.x] = vec4(2.0);"}},
        {"typed buffers",
         compute("RWBuffer<float4> B[COUNT] : register(u0);", "B[1][id.x] = 1; B[3][id.x] = 2;"),
         "",
         HlslStage::Compute,
         {"imageStore(B[1]", "imageStore(B[3]"}},
        {"typedefs of single buffers",
         compute("typedef AppendStructuredBuffer<float4> AB; typedef AB Queue; typedef "
                 "RWStructuredBuffer<float4> RB;"
                 "\nQueue Out : register(u0); RB Plain : register(u1), Other : register(u2);",
                 "Out.Append(1); Plain[id.x] = 2; Other[id.x] = 3;"),
         "",
         HlslStage::Compute,
         {"atomicAdd(Out_count_1._count, 1u)", "Out_1._data[", "Plain_1._data[id.x] = vec4(2.0);",
          "Other_1._data[id.x] = vec4(3.0);"}},
    };
    // Refused cases end at the comparison of the message; the others go on to the translation.
    for (const Case& c : cases)
    {
        const HlslCompileResult result = HlslCompiler::Compile(c.source, "/virtual/Buffers_CS.hlsl", c.stage);
        // The two outcomes are tied together: an empty refusal demands success, any other text
        // demands failure.
        EXPECT_EQ(result.ok, c.refusal.empty()) << c.what << ": " << result.diagnostics;
        if (!c.refusal.empty())
        {
            // The whole of the diagnostics is compared, not a part. One extra line from the front
            // end, or a crash report, would show that the source had got past the check that
            // should have stopped it.
            EXPECT_EQ(result.diagnostics, "/virtual/Buffers_CS.hlsl(1,1): error X3000: " + c.refusal + "\n")
                << c.what;
            continue;
        }
        // A successful compile does not prove that the writes survived, so the shader is
        // translated and its GLSL is inspected.
        const GlslResult glsl = GlslTranslator::Translate(result.shader);
        ASSERT_TRUE(glsl.ok) << c.what << ": " << glsl.error;
        // Every buffer written in the source has a text of its own here, so losing one write out
        // of several is noticed. For the append buffer that means both the step of its counter,
        // "atomicAdd(Out_count_1._count, 1u)", and the access to its data.
        for (const std::string& text : c.kept)
        {
            EXPECT_NE(glsl.glsl.find(text), std::string::npos) << c.what << ": " << text << "\n" << glsl.glsl;
        }
    }
}

// Inner.hlsl lies in nested/, not beside the main file, so it is found only if the search starts
// from the folder of the file that includes it.
TEST(HlslCompiler, IncludesResolveRelativeToTheIncludingFile)
{
    const std::string path = FixtureDir() + "/includes/Main_PS.hlsl";
    HlslCompileResult result = HlslCompiler::Compile(ReadText(path), path, HlslStage::Pixel);
    ASSERT_TRUE(result.ok) << result.diagnostics;
    // The comparison covers the order as well as the names. The main source is not part of the
    // list, and each file appears once.
    const std::vector<std::string> expected = {
        Canonical(FixtureDir() + "/includes/nested/First.hlsl"),
        Canonical(FixtureDir() + "/includes/nested/Inner.hlsl"),
        Canonical(FixtureDir() + "/includes/Second.hlsl"),
    };
    EXPECT_EQ(result.includedFiles, expected);
}

// The message has to point into the include, since the line number would mean nothing in the main
// file.
TEST(HlslCompiler, ErrorInAnIncludedFileNamesThatFileAndLine)
{
    const std::string path = FixtureDir() + "/errors/Broken_PS.hlsl";
    HlslCompileResult result = HlslCompiler::Compile(ReadText(path), path, HlslStage::Pixel);
    ASSERT_FALSE(result.ok);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(result.diagnostics, match, DiagnosticPattern)) << result.diagnostics;
    // Group 1 is the resolved path of the include, group 2 the line within that file, and group 7
    // the message text, which should quote the offending name.
    EXPECT_EQ(match[1].str(), Canonical(FixtureDir() + "/errors/BrokenInclude.hlsl"));
    EXPECT_EQ(match[2].str(), "4");
    EXPECT_EQ(match[5].str(), "error");
    EXPECT_NE(match[7].str().find("undeclared_value"), std::string::npos) << match[7].str();
}

TEST(HlslCompiler, ErrorInTheSourceNamesTheSourcePath)
{
    const char* source = "float4 main() : SV_Target\n{\n    return 1\n}\n";
    HlslCompileResult result = HlslCompiler::Compile(source, "/virtual/Bad_PS.hlsl", HlslStage::Pixel);
    ASSERT_FALSE(result.ok);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(result.diagnostics, match, DiagnosticPattern)) << result.diagnostics;
    EXPECT_EQ(match[1].str(), "/virtual/Bad_PS.hlsl");
    EXPECT_EQ(match[2].str(), "4");
}

// The message must name the file that was not found and also keep to the engine's form.
TEST(HlslCompiler, MissingIncludeFailsTheCompile)
{
    const std::string path = FixtureDir() + "/errors/MissingInclude_PS.hlsl";
    HlslCompileResult result = HlslCompiler::Compile(ReadText(path), path, HlslStage::Pixel);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.diagnostics.find("DoesNotExist.hlsl"), std::string::npos) << result.diagnostics;
    EXPECT_TRUE(std::regex_search(result.diagnostics, DiagnosticPattern)) << result.diagnostics;
}

TEST(HlslCompiler, RefusedInitialValueFailsTheCompileNamingTheMember)
{
    // The initial value is an expression and not a plain number, and it is refused with an error
    // instead of being dropped, because the shader would then run with a wrong default.
    const char* source =
        "cbuffer MaterialBuffer : register(b3) { float Third = 1.0 / 3.0; };\n"
        "float4 main() : SV_Target { return Third; }";
    HlslCompileResult result = HlslCompiler::Compile(source, "/virtual/Init_PS.hlsl", HlslStage::Pixel);
    EXPECT_FALSE(result.ok);
    // The cbuffer and the member are both named, so the author can find the value in a shader with
    // many of them.
    EXPECT_NE(result.diagnostics.find("cbuffer MaterialBuffer member Third"), std::string::npos)
        << result.diagnostics;
}

// The front end fails some sources with warnings alone (one without its entry point links with a warning
// and makes no code): the failed compile still carries an error on the source.
TEST(HlslCompiler, ACompileThatMakesNoCodeFailsWithAnError)
{
    // The first source is sound but has no function called main. The second has no main either,
    // and declares Shade again with a stray word after it.
    const char* sources[] = {
        "float4 Other() : SV_Target { return 0; }",
        "cbuffer B : register(b3) { float4 Tint = {1, 0, 0, 1}, Shade; };\nfloat4 Shade garbage",
    };
    for (const char* source : sources)
    {
        HlslCompileResult result = HlslCompiler::Compile(source, "/virtual/NoCode_PS.hlsl", HlslStage::Pixel);
        EXPECT_FALSE(result.ok) << source;
        std::smatch match;
        ASSERT_TRUE(std::regex_search(result.diagnostics, match, DiagnosticPattern)) << result.diagnostics;
        // The text is searched for anywhere in the diagnostics, because warnings from the front
        // end may come before the error. The position is (1,1), as the failure belongs to no
        // particular line.
        EXPECT_NE(result.diagnostics.find("/virtual/NoCode_PS.hlsl(1,1): error X3000: "), std::string::npos)
            << source << "\n"
            << result.diagnostics;
    }
}

TEST(HlslCompiler, DefaultsAreKeptAndTheirWarningsDropped)
{
    // Tint has four floats of 4 bytes each, which gives the 16 bytes expected below. The values
    // are kept beside the code in shader.defaults, under the member's name.
    const char* source =
        "cbuffer MaterialBuffer : register(b3) { float4 Tint = {1, 2, 3, 4}; };\n"
        "float4 main() : SV_Target { return Tint; }";
    HlslCompileResult result = HlslCompiler::Compile(source, "/virtual/Tint_PS.hlsl", HlslStage::Pixel);
    ASSERT_TRUE(result.ok) << result.diagnostics;
    // A sound shader has to compile silently. The front end's remark about initializers it ignores
    // would be false here, as the value has been read separately.
    EXPECT_EQ(result.diagnostics, "");
    ASSERT_EQ(result.shader.defaults.size(), 1u);
    EXPECT_EQ(result.shader.defaults[0].variable, "Tint");
    EXPECT_EQ(result.shader.defaults[0].bytes.size(), 16u);
}

// Rewrite takes the front end's log and the name of the source, which it uses for messages that
// carry no position of their own.
TEST(HlslDiagnostics, RewritesFrontEndMessages)
{
    struct Case
    {
        const char* log;
        const char* expected;
    };
    // A position without a column gets column 1, so "/a/b.hlsl:12:" becomes "/a/b.hlsl(12,1)",
    // while "c.hlsl:3:7:" keeps its 7. The linking message has neither file nor line and becomes
    // "src.hlsl(1,1)". The closing count of errors and the note on ignored initializers vanish,
    // although the log marks both as errors.
    const Case cases[] = {
        {"ERROR: /a/b.hlsl:12: 'x' : undeclared identifier\n",
         "/a/b.hlsl(12,1): error X3000: 'x' : undeclared identifier\n"},
        {"WARNING: c.hlsl:3:7: 'y' : unused\n", "c.hlsl(3,7): warning X3000: 'y' : unused\n"},
        {"ERROR: Linking fragment stage: Missing entry point\n",
         "src.hlsl(1,1): error X3000: Linking fragment stage: Missing entry point\n"},
        {"ERROR: 2 compilation errors.  No code generated.\n", ""},
        {"ERROR: b.hlsl:1: 'typedef' : struct-member initializers ignored\n", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(HlslDiagnostics::Rewrite(c.log, "src.hlsl"), c.expected) << c.log;
    }
}

// An include handler over in-memory files, by the name the source writes, recording what the compiler
// asks of it. The files exist nowhere on disk, so a compile that succeeds read them through the handler.
class RecordingHandler final : public ShaderIncludeHandler
{
public:
    // The map is filled once and not changed afterwards. Pointers to its strings therefore stay
    // valid for the handler's lifetime.
    explicit RecordingHandler(std::map<std::string, std::string> files) : files_(std::move(files)) {}

    // The request is logged before the lookup, so a failed open leaves a trace too. On failure the
    // out parameters are left untouched and nothing is added to the open files, so no Close is
    // expected for it.
    bool Open(const char* fileName, const void** data, std::size_t* byteCount) override
    {
        events.push_back(std::string("open ") + fileName);
        // The key is the name exactly as the include line spells it. "Inner.hlsl", included from
        // "a/First.hlsl", is asked for as "Inner.hlsl" and not as "a/Inner.hlsl".
        const auto found = files_.find(fileName);
        if (found == files_.end())
        {
            return false;
        }
        *data = found->second.data();
        *byteCount = found->second.size();
        // Lent by pointer, not copied: Close recognises a file by the address of its text.
        open_.push_back(&found->second);
        return true;
    }

    void Close(const void* data) override
    {
        // The compiler must hand back the innermost file still open.
        if (open_.empty() || open_.back()->data() != data)
        {
            // The stack is left as it was, so a wrong close shows up twice, as an unexpected event
            // and as a file still counted as open.
            events.push_back("close of a file that is not the innermost open one");
            return;
        }
        // The name is looked up by the address of the string and not by its text, so two files
        // with equal contents are still told apart.
        for (const auto& [name, text] : files_)
        {
            if (&text == open_.back())
            {
                events.push_back("close " + name);
            }
        }
        open_.pop_back();
    }

    // Zero after a compile means that each file opened was also closed.
    std::size_t OpenCount() const { return open_.size(); }

    // Public so that a test can compare the log and clear it between two compiles on the same
    // handler.
    std::vector<std::string> events;

private:
    std::map<std::string, std::string> files_;
    // The files now open, outermost first; the last one is the only one that may be closed next.
    std::vector<const std::string*> open_;
};

TEST(HlslCompiler, IncludeHandlerSeesBalancedNestedOpenAndClose)
{
    // The files include one nested in another, one without a line break at its end and one that is
    // empty. The empty one must still be opened and closed like the rest, and Second.hlsl must not
    // run into the code that follows it.
    RecordingHandler handler({
        {"a/First.hlsl", "#include \"Inner.hlsl\"\nfloat4 FirstValue() { return InnerValue(); }\n"},
        {"Inner.hlsl", "float4 InnerValue() { return 1; }\n"},
        {"Second.hlsl", "float4 SecondValue() { return 2; }"},
        {"Empty.hlsl", ""},
    });
    const char* source =
        "#include \"a/First.hlsl\"\n#include \"Empty.hlsl\"\n#include \"Second.hlsl\"\n"
        "float4 main() : SV_Target { return FirstValue() + SecondValue(); }\n";
    HlslCompileResult result =
        HlslCompiler::Compile(source, "/virtual/Main_PS.hlsl", HlslStage::Pixel, &handler);
    ASSERT_TRUE(result.ok) << result.diagnostics;
    // What one pass over the source asks for. Inner.hlsl opens and closes within a/First.hlsl, and
    // the other two follow in the order of their include lines.
    const std::vector<std::string> pass = {
        "open a/First.hlsl", "open Inner.hlsl",  "close Inner.hlsl", "close a/First.hlsl",
        "open Empty.hlsl",   "close Empty.hlsl", "open Second.hlsl", "close Second.hlsl",
    };
    std::vector<std::string> twice = pass;  // the initial values are read in a pass of their own
    twice.insert(twice.end(), pass.begin(), pass.end());
    // Two passes of eight events make sixteen. A change in how often the compiler reads the source
    // has to be matched here.
    EXPECT_EQ(handler.events, twice);
    EXPECT_EQ(handler.OpenCount(), 0u);
    // The reported names differ from those the handler was asked for: each is joined to the folder
    // of its includer, so "Inner.hlsl" becomes "/virtual/a/Inner.hlsl". Despite the two passes
    // each file is listed once.
    const std::vector<std::string> named = {"/virtual/a/First.hlsl", "/virtual/a/Inner.hlsl",
                                            "/virtual/Empty.hlsl", "/virtual/Second.hlsl"};
    EXPECT_EQ(result.includedFiles, named);
}

TEST(HlslCompiler, IncludeHandlerFailuresAndErrorsInsideIncludedFiles)
{
    RecordingHandler handler({
        {"a/First.hlsl", "#include \"Broken.hlsl\"\n"},
        {"Broken.hlsl", "float4 Helper()\n{\n    return undeclared_value;\n}\n"},
    });

    // An error in a nested include names that file, beside its includer, and its line.
    HlslCompileResult broken =
        HlslCompiler::Compile("#include \"a/First.hlsl\"\nfloat4 main() : SV_Target { return Helper(); }\n",
                              "/virtual/Main_PS.hlsl", HlslStage::Pixel, &handler);
    // The lines below read the match, so the test stops here if the compile unexpectedly succeeds.
    ASSERT_FALSE(broken.ok);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(broken.diagnostics, match, DiagnosticPattern)) << broken.diagnostics;
    EXPECT_EQ(match[1].str(), "/virtual/a/Broken.hlsl");
    EXPECT_EQ(match[2].str(), "3");
    EXPECT_EQ(handler.OpenCount(), 0u) << "every include is closed, also when the compile fails";

    // A file the handler cannot open fails the compile; it is asked once, not again as a <name> include.
    handler.events.clear();
    HlslCompileResult missing =
        HlslCompiler::Compile("#include \"Nowhere.hlsl\"\nfloat4 main() : SV_Target { return 0; }\n",
                              "/virtual/Missing_PS.hlsl", HlslStage::Pixel, &handler);
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.diagnostics.find("Nowhere.hlsl"), std::string::npos) << missing.diagnostics;
    // One event alone also shows that no second pass was started, and that a file that was not
    // opened is not closed.
    EXPECT_EQ(handler.events, std::vector<std::string>{"open Nowhere.hlsl"});
}

// A crash of the front end while included files are open: the compile fails naming the shader, and the
// handler still gets back every file it opened, innermost first.
TEST(HlslCompiler, FrontEndCrashInsideAnIncludeClosesEveryOpenFile)
{
    // The entry point itself lies in the included file, so the main source consists of one include
    // line. The crash then happens with two files open.
    RecordingHandler handler({
        {"a/First.hlsl", "#include \"Crash.hlsl\"\n"},
        {"Crash.hlsl", "float4 main(float4 <int a = 1;> : SV_Position) : SV_Target { return 0; }\n"},
    });
    HlslCompileResult result = HlslCompiler::Compile("#include \"a/First.hlsl\"\n", "/virtual/Main_PS.hlsl",
                                                     HlslStage::Pixel, &handler);
    EXPECT_FALSE(result.ok);
    // A crash is reported on the shader passed to Compile, not on Crash.hlsl, unlike an ordinary
    // error inside an include.
    EXPECT_EQ(result.diagnostics.find("/virtual/Main_PS.hlsl(1,1): error X3000: the shader compiler crashed "
                                      "(signal "),
              0u)
        << result.diagnostics;
    EXPECT_EQ(handler.OpenCount(), 0u);
    const std::vector<std::string> pass = {"open a/First.hlsl", "open Crash.hlsl", "close Crash.hlsl",
                                           "close a/First.hlsl"};
    std::vector<std::string> twice = pass;  // preprocessed whole, then the parse crashes inside Crash.hlsl
    twice.insert(twice.end(), pass.begin(), pass.end());
    // The second pass must have its closes as well, although the parser died before reaching the
    // end of either file.
    EXPECT_EQ(handler.events, twice);
}

// Includes are read in the calling process, outside the worker's limits: only a regular file of at most
// ShaderIncludeHandler::MaxFileBytes is read, and anything else fails the compile at once, naming the
// include (a FIFO would hold the compile until a writer came, /dev/zero would be read without end).
TEST(HlslCompiler, IncludesAreRegularFilesOfBoundedSize)
{
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::temp_directory_path() /
        ("kiv_bounded_includes_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // Clears what an earlier run with the same seed may have left behind. Otherwise mkfifo and
    // create_symlink would fail because their names exist already.
    fs::remove_all(folder);
    fs::create_directories(folder);
    ASSERT_EQ(::mkfifo((folder / "Fifo.hlsl").c_str(), 0600), 0);
    // The name looks like that of any shader, so the check has to judge what the link leads to and
    // not the link.
    fs::create_symlink("/dev/zero", folder / "Zero.hlsl");
    // Sparse files: their size is what counts, not what they hold.
    const auto sized = [&](const char* name, std::uintmax_t size, const std::string& text)
    {
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the file is resized. Resizing fills the rest with zero bytes, and these fall into
        // the line comment that the text ends with.
        std::ofstream(folder / name, std::ios::binary) << text;
        fs::resize_file(folder / name, size);
    };
    // One byte above the limit, the smallest size that must be refused. Its text is the same sound
    // code as in the next file, so size is the only difference between them.
    sized("Over.hlsl", ShaderIncludeHandler::MaxFileBytes + 1, "float4 Value() { return 1; }\n//");
    sized("AtLimit.hlsl", ShaderIncludeHandler::MaxFileBytes, "float4 Value() { return 1; }\n//");

    // No file is written at this path; its folder is what the relative includes are looked up in.
    const std::string path = (folder / "Main_PS.hlsl").string();
    // The first two names are resolved beside the source, and "/dev/zero" shows that an absolute
    // path gets the same check.
    for (const char* refused : {"Fifo.hlsl", "Zero.hlsl", "/dev/zero", "Over.hlsl"})
    {
        const std::string source =
            std::string("#include \"") + refused + "\"\nfloat4 main() : SV_Target { return Value(); }\n";
        const HlslCompileResult result = HlslCompiler::Compile(source, path, HlslStage::Pixel);
        EXPECT_FALSE(result.ok) << refused;
        std::smatch match;
        // The search returns the first message, so the include has to be complained of before the
        // call to Value, which is then undeclared, can be.
        ASSERT_TRUE(std::regex_search(result.diagnostics, match, DiagnosticPattern)) << result.diagnostics;
        EXPECT_EQ(match[1].str(), path) << refused;
        EXPECT_EQ(match[2].str(), "1") << refused;
        EXPECT_NE(match[7].str().find(std::string("#include")), std::string::npos) << result.diagnostics;
        EXPECT_NE(match[7].str().find(refused), std::string::npos) << result.diagnostics;
        // A refused file does not count as included.
        EXPECT_TRUE(result.includedFiles.empty()) << refused;
    }
    // A file of exactly the limit is still accepted, which together with Over.hlsl fixes the
    // boundary to the byte.
    const HlslCompileResult atLimit = HlslCompiler::Compile(
        "#include \"AtLimit.hlsl\"\nfloat4 main() : SV_Target { return Value(); }\n", path, HlslStage::Pixel);
    EXPECT_TRUE(atLimit.ok) << atLimit.diagnostics;
    fs::remove_all(folder);
}

}  // namespace
}  // namespace Kiv::GpuShader
