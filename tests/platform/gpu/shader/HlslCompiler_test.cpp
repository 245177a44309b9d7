#include "platform/gpu/shader/HlslCompiler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "TestShaders.h"

namespace Kiv::GpuShader
{
namespace
{

using ShaderTest::FixtureDir;
using ShaderTest::ReadText;

// The pattern the engine reads compiler messages with.
const std::regex DiagnosticPattern(
    R"((.+)\((\d+),(\d+)(?:-(\d+))?\):\s*(error|warning)\s*([A-Z0-9]+):\s*(.+))");

std::string Canonical(const std::string& path)
{
    return std::filesystem::weakly_canonical(path).string();
}

TEST(HlslStage, StageComesFromTheFileNameSuffix)
{
    struct Case
    {
        const char* name;
        std::optional<HlslStage> stage;
    };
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
        ASSERT_GT(result.shader.spirv.size(), 5u);
        EXPECT_EQ(result.shader.spirv[0], 0x07230203u);  // SPIR-V magic
        EXPECT_EQ(result.shader.stage, c.stage);
    }
}

TEST(HlslCompiler, HullAndDomainStagesAreRefused)
{
    for (HlslStage stage : {HlslStage::Hull, HlslStage::Domain})
    {
        HlslCompileResult result = HlslCompiler::Compile("float4 main() { return 0; }", "x.hlsl", stage);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(std::regex_search(result.diagnostics, DiagnosticPattern)) << result.diagnostics;
    }
}

TEST(HlslCompiler, IncludesResolveRelativeToTheIncludingFile)
{
    const std::string path = FixtureDir() + "/includes/Main_PS.hlsl";
    HlslCompileResult result = HlslCompiler::Compile(ReadText(path), path, HlslStage::Pixel);
    ASSERT_TRUE(result.ok) << result.diagnostics;
    const std::vector<std::string> expected = {
        Canonical(FixtureDir() + "/includes/nested/First.hlsl"),
        Canonical(FixtureDir() + "/includes/nested/Inner.hlsl"),
        Canonical(FixtureDir() + "/includes/Second.hlsl"),
    };
    EXPECT_EQ(result.includedFiles, expected);
}

TEST(HlslCompiler, ErrorInAnIncludedFileNamesThatFileAndLine)
{
    const std::string path = FixtureDir() + "/errors/Broken_PS.hlsl";
    HlslCompileResult result = HlslCompiler::Compile(ReadText(path), path, HlslStage::Pixel);
    ASSERT_FALSE(result.ok);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(result.diagnostics, match, DiagnosticPattern)) << result.diagnostics;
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
    const char* source =
        "cbuffer MaterialBuffer : register(b3) { float Third = 1.0 / 3.0; };\n"
        "float4 main() : SV_Target { return Third; }";
    HlslCompileResult result = HlslCompiler::Compile(source, "/virtual/Init_PS.hlsl", HlslStage::Pixel);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.diagnostics.find("cbuffer MaterialBuffer member Third"), std::string::npos)
        << result.diagnostics;
}

// The front end crashes on this redefinition; the compile fails with a message instead.
TEST(HlslCompiler, GlobalNamedLikeACbufferMemberFailsTheCompile)
{
    const char* source =
        "cbuffer MaterialBuffer : register(b3) { bool Lit; };\n"
        "float4 Lit;\n"
        "float4 main() : SV_Target { return Lit; }";
    HlslCompileResult result = HlslCompiler::Compile(source, "/virtual/Clash_PS.hlsl", HlslStage::Pixel);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(
        result.diagnostics.find("Clash_PS.hlsl(1,1): error X3000: the global variable Lit has the name of "
                                "a cbuffer member"),
        std::string::npos)
        << result.diagnostics;
}

// The front end crashes on a parameter array size that is not closed directly; the compile fails with a
// message naming the function and the parameter, after macros are expanded. Sizes and brackets elsewhere
// (bodies, global initial values, attributes, geometry inputs) are left as they were.
TEST(HlslCompiler, ParameterArraySizeNotClosedFailsTheCompile)
{
    struct Case
    {
        const char* source;
        const char* message;  // nullptr: the compile succeeds
    };
    const Case cases[] = {
        {"float4 main(float4 a[2 3]) : SV_Target { return 0; }",
         "function main: the array size of parameter a must be one number or name followed by ']'"},
        {"float4 main(float4 a[2) : SV_Target { return 0; }", "parameter a must be"},
        {"float4 main(float4 a[2, bool f]) : SV_Target { return 0; }", "parameter a must be"},
        {"float Sum(float2 w[]) { return w[0].x; }\nfloat4 main() : SV_Target { return 0; }",
         "function Sum: the array size of parameter w"},
        {"#define COUNT 2 + 1\nfloat Sum(float w[COUNT]) { return w[0]; }\n"
         "float4 main() : SV_Target { return 0; }",
         "function Sum: the array size of parameter w"},
        {"float Sum(float v, float w[2][3 4]) { return v; }\nfloat4 main() : SV_Target { return 0; }",
         "function Sum: the array size of parameter w"},
        {"struct Pair { float First(float v[2 3]) { return v[0]; } };\n"
         "float4 main() : SV_Target { return 0; }",
         "function First: the array size of parameter v"},
        {"struct Pair { float2 p; float First(float v[2]) { return v[0 + 1] + p[0]; } };\n"
         "cbuffer Values { float4 Scale[2]; };\n"
         "float4 main() : SV_Target { Pair q; q.p = Scale[1 + 0].xy; float v[2] = {1, 2}; return q.First(v); "
         "}",
         nullptr},
        {"static const float Weights[3] = {1, 2, 3};\n"
         "static const float2 Offset = float2(Weights[1 + 1], Weights[0]);\n"
         "float Sum(float w[0x3u], float2 pair[2][2]) { return w[1 + 1] + pair[1][0].x + Offset.x; }\n"
         "float4 main(float4 t[2] : TEXCOORD0) : SV_Target { float w[3] = {1, 2, 3}; "
         "float2 p[2][2]; p[0][0] = t[0].xy; p[0][1] = t[0].zw; p[1][0] = t[1].xy; p[1][1] = t[1].zw; "
         "return t[0 + 1] + Sum(w, p); }",
         nullptr},
        // A bracket that is never closed, or closed by another kind.
        {"float4 main() : SV_Target { return 0; }\nconst float d[", "a '[' is never closed"},
        {"float4 main() : SV_Target { static const float3 f[6T = {float3(1, 0, 0)}; return 0; }",
         "a '}' closes a '['"},
        {"float4 main() : SV_Target { return float4(1, 2, 3, 4]; }", "a ']' closes a '('"},
        {"RWTexture2D<float4> o : register(u0);\n[numthreads(1, 1, 1)] void main(uint3 id : "
         "SV_DispatchThreadID) { o[id.xy] = 1; }",
         nullptr},
    };
    for (const Case& c : cases)
    {
        const HlslStage stage = std::string_view(c.source).find("numthreads") != std::string_view::npos
                                    ? HlslStage::Compute
                                    : HlslStage::Pixel;
        HlslCompileResult result = HlslCompiler::Compile(c.source, "/virtual/Params.hlsl", stage);
        if (c.message == nullptr)
        {
            EXPECT_TRUE(result.ok) << c.source << "\n" << result.diagnostics;
            continue;
        }
        EXPECT_FALSE(result.ok) << c.source;
        EXPECT_NE(result.diagnostics.find("Params.hlsl(1,1): error X3000: "), std::string::npos)
            << c.source << "\n"
            << result.diagnostics;
        EXPECT_NE(result.diagnostics.find(c.message), std::string::npos) << c.source << "\n"
                                                                         << result.diagnostics;
    }
}

// The front end crashes on a function named like the entry point (overloads included) that leaves a
// parameter without a name, whatever the parameter's qualifiers, type, array size or semantic; the compile
// fails with a message naming the function and the parameter. Unnamed parameters of other functions, and
// of functions named "main" inside a struct or a namespace, compile as they did.
TEST(HlslCompiler, EntryPointParameterWithoutANameFailsTheCompile)
{
    struct Case
    {
        const char* source;
        const char* message;  // nullptr: the compile succeeds
    };
    const Case cases[] = {
        {"float4 main(float4 : SV_Position) : SV_Target { return 0; }",
         "function main: parameter 1 (float4) has no name; every parameter of a function named like the "
         "entry "
         "point needs one"},
        {"float4 main(float4) : SV_Target { return 0; }", "parameter 1 (float4) has no name"},
        {"float4 main(float4 p : SV_Position, float2) : SV_Target { return p; }",
         "parameter 2 (float2) has no name"},
        {"float4 main(in const float4 : COLOR) : SV_Target { return 0; }", "parameter 1 (in const float4)"},
        {"float4 main(uniform float4) : SV_Target { return 0; }", "parameter 1 (uniform float4)"},
        {"void main(out float4 : SV_Target) { }", "parameter 1 (out float4)"},
        {"float4 main(float4[2] : TEXCOORD) : SV_Target { return 0; }", "parameter 1 (float4)"},
        {"float4 main(float4 : SV_Position = 1) : SV_Target { return 0; }", "parameter 1 (float4)"},
        {"float4 main(float4 p : SV_Position, Texture2D<float4>) : SV_Target { return p; }",
         "parameter 2 (Texture2D<float4>)"},
        {"float4 main(float4 p : SV_Position, vector<float, 4> : COLOR) : SV_Target { return p; }",
         "parameter 2 (vector<float, 4>)"},
        {"float4 main(float4 p : SV_Position, struct T { float4 a : COLOR; }) : SV_Target { return p; }",
         "parameter 2 (struct T {... })"},
        {"float4 main(float4 p : SV_Position, void) : SV_Target { return p; }", "parameter 2 (void)"},
        {"struct I { float4 p : SV_Position; };\nfloat4 main(I i, float4) : SV_Target { return i.p; }",
         "parameter 2 (float4)"},
        {"typedef float4 F;\n#define NONE\nfloat4 main(F NONE : SV_Position) : SV_Target { return 0; }",
         "parameter 1 (F)"},
        // An overload that is not the entry point crashes the front end all the same.
        {"float4 main(float4 p : SV_Position) : SV_Target { return p; }\nfloat4 main(float2) { return 0; }",
         "parameter 1 (float2)"},
        {"[numthreads(1, 1, 1)] void main(uint3 : SV_DispatchThreadID) { }", "parameter 1 (uint3)"},
        {"[maxvertexcount(3)] void main(triangle float4 p[3] : SV_Position, inout TriangleStream<float4>) { "
         "}",
         "parameter 2 (inout TriangleStream<float4>)"},
        // Named parameters of every form, and unnamed ones where the front end takes them.
        {"float4 main(void) : SV_Target { return 0; }", nullptr},
        // A qualifier's word after the type is a name.
        {"float4 main(float4 p : SV_Position, float4 sample : COLOR) : SV_Target { return p + sample; }",
         nullptr},
        {"float4 main(float4 p : SV_Position,) : SV_Target { return p; }", nullptr},
        {"float4 main(float4 p : SV_Position, vector<float, 4> v : COLOR, in const float4x4 m : TEXCOORD0, "
         "row_major float4x4 n : TEXCOORD4, struct T { float4 a : COLOR1; } t, struct { float4 b; } u : "
         "COLOR2, float4 w[2] : TEXCOORD8, float4 q : COLOR3 = float4(1, 2, 3, 4)) : SV_Target "
         "{ return p + v + t.a + u.b + w[1] + q + m[0] + n[1]; }",
         nullptr},
        {"float f(float) { return 1; }\nvoid g(out float, inout float2 : COLOR) { }\nfloat h(float);\n"
         "Texture2D t;\nfloat k(Texture2D, float[2]) { return 1; }\n"
         "float4 main() : SV_Target { float a[2] = {1, 2}; float x; float2 y = 0; g(x, y); return f(1) + "
         "h(x) + "
         "k(t, a); }\nfloat h(float v) { return v; }",
         nullptr},
        {"namespace N { float4 main(float4) { return 0; } }\nstruct S { float4 main(float4) { return 0; } "
         "};\n"
         "float4 main(float4 p : SV_Position) : SV_Target { S s; return N::main(p) + s.main(p); }",
         nullptr},
        {"[numthreads(1, 1, 1)] void main(uint3 id : SV_DispatchThreadID) { }", nullptr},
        {"[maxvertexcount(3)] void main(triangle float4 p[3] : SV_Position, inout TriangleStream<float4> s) "
         "{ }",
         nullptr},
    };
    for (const Case& c : cases)
    {
        const std::string_view text(c.source);
        const HlslStage stage = text.find("numthreads") != std::string_view::npos       ? HlslStage::Compute
                                : text.find("maxvertexcount") != std::string_view::npos ? HlslStage::Geometry
                                                                                        : HlslStage::Pixel;
        HlslCompileResult result = HlslCompiler::Compile(c.source, "/virtual/Unnamed.hlsl", stage);
        if (c.message == nullptr)
        {
            EXPECT_TRUE(result.ok) << c.source << "\n" << result.diagnostics;
            continue;
        }
        EXPECT_FALSE(result.ok) << c.source;
        EXPECT_NE(result.diagnostics.find("Unnamed.hlsl(1,1): error X3000: function main: parameter "),
                  std::string::npos)
            << c.source << "\n"
            << result.diagnostics;
        EXPECT_NE(result.diagnostics.find(c.message), std::string::npos) << c.source << "\n"
                                                                         << result.diagnostics;
        EXPECT_TRUE(std::regex_search(result.diagnostics, DiagnosticPattern)) << result.diagnostics;
    }
}

// The front end crashes on a file-level variable whose name it holds already for another declaration
// (another type, storage or array size, a struct, a sampler-state block), even when the statement goes on
// with words it cannot read; the compile fails with a message naming the variable. The same declaration
// again, and names that live elsewhere (cbuffers, namespaces, functions' parameters and locals, struct
// members), compile as they did.
TEST(HlslCompiler, GlobalDeclaredAgainDifferentlyFailsTheCompile)
{
    const std::string main = "\nfloat4 main() : SV_Target { return 0; }";
    struct Case
    {
        std::string source;
        bool refused;
    };
    const Case cases[] = {
        {"Texture2D S;float S", true},
        {"Texture2D S; float S;" + main, true},
        {"float S; float4 S;" + main, true},
        {"int S; uint S;" + main, true},
        {"SamplerState S; float S;" + main, true},
        {"RWTexture2D<float4> S; float S;" + main, true},
        {"Texture2D<float4> S; float S;" + main, true},
        {"float S[2]; float S;" + main, true},
        {"float S[2]; float S[3];" + main, true},
        {"groupshared float S; float4 S;" + main, true},
        {"struct S { float a; };\nfloat S;" + main, true},
        {"struct { float a; } S; float S;" + main, true},
        {"SamplerState S { Filter = MIN_MAG_MIP_LINEAR; };\nfloat S;" + main, true},
        {"Texture2D S;\nTexture2D T; float U, S;" + main, true},
        {"float S;" + main + "\nfloat4 S;", true},
        {"Texture2D S; float S T;" + main, true},
        {"Texture2D S; float S < int a = 1; >;" + main, true},
        // Words the front end reads as one more declarator of the statement's type.
        {"Texture2D S;float S2D S;f", true},
        {"Texture2D S; float X S;" + main, true},
        {"Texture2D S; float X : A S;" + main, true},
        {"Texture2D S; float X : register(c0) S;" + main, true},
        {"Texture2D S; float X[2] S;" + main, true},
        {"Texture2D S; float X = 1 + 2 S;" + main, true},
        {"Texture2D S; float X < int a = 1; > S;" + main, true},
        {"Texture2D S; float X ` S;" + main, true},  // a character the front end skips
        // Taken by the front end.
        {"float S; float S;\nfloat4 main() : SV_Target { return S; }", false},
        {"float4 S = 1; float4 S = 2;\nfloat4 main() : SV_Target { return S; }", false},
        {"float S : register(c0); float S : register(c1);\nfloat4 main() : SV_Target { return S; }", false},
        {"cbuffer S { float a; };\nfloat S;" + main, false},
        {"static const int S = 2; static const float X = (float)S, Y = X * S;\nTexture2D T; float Z : T;" +
             main,
         false},
        {"namespace N { float a; }\nfloat N;" + main, false},
        {"float4 main(float4 S : COLOR) : SV_Target { float4 T = S; return T; }\nfloat S;\nstatic float T;",
         false},
        {"struct P { float4 a; float4 b[2]; } p, q[2];\nTexture2D<float4> t; vector<float, 4> v, w;\n"
         "static const float W[3] = {1, 2, 3};\nfloat f(float x);\nfloat f(float x) { return x; }\n"
         "typedef float4 F; F g;\n[numthreads(1, 1, 1)] void h() { }\n"
         "float4 main() : SV_Target { P r = p; return r.a + t.Load(int3(0, 0, 0)) + v + w + g + f(W[1]); }",
         false},
    };
    for (const Case& c : cases)
    {
        HlslCompileResult result = HlslCompiler::Compile(c.source, "/virtual/Globals.hlsl", HlslStage::Pixel);
        if (!c.refused)
        {
            EXPECT_TRUE(result.ok) << c.source << "\n" << result.diagnostics;
            continue;
        }
        EXPECT_FALSE(result.ok) << c.source;
        EXPECT_NE(
            result.diagnostics.find("Globals.hlsl(1,1): error X3000: the global name S is declared again as "
                                    "another kind of variable"),
            std::string::npos)
            << c.source << "\n"
            << result.diagnostics;
    }
}

// The front end crashes when a conditional expression's last operand is a name nothing declares and the
// condition's value is taken (returned, passed, indexed with, operated on); the compile fails with a message
// naming the operand. Conditionals over declared names (parameters, locals, globals, cbuffer members, names
// declared after a ',', struct members inside methods) compile as they did.
TEST(HlslCompiler, ConditionalOverAnUndeclaredNameFailsTheCompile)
{
    struct Case
    {
        std::string body;  // of "float4 main(float4 p : SV_Position) : SV_Target"
        bool refused;
    };
    const Case cases[] = {
        {"return true ? 1 : position;", true},
        {"return (true ? 1 : position);", true},
        {"return true ? 1 : (position);", true},
        {"return true ? 1 : ((position));", true},
        {"return 1 + (true ? 1 : position);", true},
        {"return (true ? 1 : position).x;", true},
        {"return true ? 1 : false ? 2 : position;", true},
        {"return p.x > 0 ? p : main;", true},
        {"if (true ? 1 : position) return 1; return 0;", true},
        {"float a[2] = {1, 2}; return a[true ? 1 : position];", true},
        {"return Twice(true ? 1 : position);", true},
        {"return true ? 1 : SV_Target;", true},
        // Whatever follows the name, unless it continues the operand: another word, characters the front
        // end skips.
        {"return true ? 1 : posi tion;", true},
        {"return true ? 1 : posi ` tion;", true},
        // Declared names, and operands the front end reports itself.
        {"return p.x > 0 ? p : Tint;", false},
        {"float a = 1, b = 2; return p.x > 0 ? a : b;", false},
        {"float4 q = p; return p.x > 0 ? q : (p);", false},
        {"return p.x > 0 ? 1 : false;", false},
        {"Pair s; s.a = 1; return s.Pick(p.x > 0);", false},
        {"int i = 1; switch (i) { case 1: return p; default: return 0; }", false},
        {"for (int i = 0; i < 2; ++i) { p.x += i > 0 ? i : Tint.x; } return p;", false},
    };
    for (const Case& c : cases)
    {
        const std::string source =
            "cbuffer Values { float4 Tint; };\nfloat Twice(float v) { return v * 2; }\n"
            "struct Pair { float a; float Pick(bool c) { return c ? 1 : a; } };\n"
            "float4 main(float4 p : SV_Position) : SV_Target\n{\n    " +
            c.body + "\n}\n";
        HlslCompileResult result =
            HlslCompiler::Compile(source, "/virtual/Conditional.hlsl", HlslStage::Pixel);
        if (!c.refused)
        {
            EXPECT_TRUE(result.ok) << c.body << "\n" << result.diagnostics;
            continue;
        }
        EXPECT_FALSE(result.ok) << c.body;
        EXPECT_NE(
            result.diagnostics.find("Conditional.hlsl(1,1): error X3000: the conditional expression's last "
                                    "operand "),
            std::string::npos)
            << c.body << "\n"
            << result.diagnostics;
    }
}

// The front end crashes when a declaration outside a parameter list makes an input or output (in, out,
// inout, a geometry primitive, a stream output type) and its type is followed by anything but a name that is
// not a keyword: its report of the misplaced qualifier reads that token's text. Such a declaration fails the
// compile with a message quoting its start; parameters and struct and cbuffer members compile as they did.
TEST(HlslCompiler, InputOrOutputOutsideAParameterListFailsTheCompile)
{
    const std::string main = "\nfloat4 main(float4 p : SV_Position) : SV_Target { return p; }";
    const std::string refused = "InOut.hlsl(1,1): error X3000: the declaration ";
    struct Case
    {
        std::string source;
        std::string message;  // empty: the compile succeeds
    };
    const Case cases[] = {
        {"in", refused +
                   "\"in\" makes an input or output outside a parameter list: only parameters take in, out, "
                   "inout, a geometry primitive or a stream output type"},
        {"in float", refused + "\"in float\" makes"},
        {"in float;" + main, refused + "\"in float\" makes"},
        {"in float 1;" + main, refused + "\"in float\" makes"},
        {"out float4x4," + main, refused + "\"out float4x4\" makes"},
        {"inout Texture2D" + main, refused + "\"inout Texture2D\" makes"},
        {"in out", refused + "\"in out\" makes"},
        {"static in float" + main, refused + "\"static in float\" makes"},
        {"precise in", refused + "\"precise in\" makes"},
        {"in float // a comment", refused + "\"in float\" makes"},
        {"in float const", refused + "\"in float\" makes"},
        {"triangle", refused + "\"triangle\" makes"},
        {"point float;" + main, refused + "\"point float\" makes"},
        {"typedef in float;" + main, refused + "\"typedef in float\" makes"},
        {"layout(binding = 0) out float4[2];" + main,
         refused + "\"layout ( binding = 0 ) out float4\" makes"},
        {"in struct S { float a; };" + main, refused + "\"in struct S { float a ; }\" makes"},
        {"TriangleStream<float4>", refused + "\"TriangleStream < float4 >\" makes"},
        {"out float4 o : SV_Target;" + main, refused + "\"out float4\" makes"},
        {"uniform in float x;" + main, refused + "\"uniform in float\" makes"},
        {"TriangleStream<float4> const s;" + main, refused + "\"TriangleStream < float4 >\" makes"},
        {"namespace N { in float; }" + main, refused + "\"in float\" makes"},
        {"float x < in float; >;" + main, refused + "\"in float\" makes"},
        {"struct S { float a < in float; >; };" + main, refused + "\"in float\" makes"},
        {"float4 main(float4 p : SV_Position) : SV_Target { if (p.x > 0) in float; return p; }",
         refused + "\"in float\" makes"},
        {"float4 main(float4 p : SV_Position) : SV_Target { for (in float i = 0; i < 2; ++i) { } return p; }",
         refused + "\"in float\" makes"},
        {"struct S { float4 f(in float4 x) { out float; return x; } };" + main,
         refused + "\"out float\" makes"},
        // Parameters and members.
        {"float4 main(in float4 p : SV_Position, out float d : SV_Depth, inout float e : COLOR) : SV_Target "
         "{ d = 0; return p + e; }",
         ""},
        {"struct S { in float a; triangle float b; float4 Scale(in float4 v) { return v * a; } };\n"
         "cbuffer C : register(b0) { in float c; };\n"
         "float4 main(float4 p : SV_Position) : SV_Target { S s; s.a = c; s.b = 1; return s.Scale(p); }",
         ""},
        {"struct V { float4 p : SV_Position; };\n"
         "[maxvertexcount(3)] void main(triangle V input[3], inout TriangleStream<V> stream) "
         "{ for (int i = 0; i < 3; ++i) { stream.Append(input[i]); } }",
         ""},
    };
    for (const Case& c : cases)
    {
        const HlslStage stage =
            c.source.find("maxvertexcount") != std::string::npos ? HlslStage::Geometry : HlslStage::Pixel;
        HlslCompileResult result = HlslCompiler::Compile(c.source, "/virtual/InOut.hlsl", stage);
        if (c.message.empty())
        {
            EXPECT_TRUE(result.ok) << c.source << "\n" << result.diagnostics;
            continue;
        }
        EXPECT_FALSE(result.ok) << c.source;
        EXPECT_NE(result.diagnostics.find(c.message), std::string::npos) << c.source << "\n"
                                                                         << result.diagnostics;
        EXPECT_TRUE(std::regex_search(result.diagnostics, DiagnosticPattern)) << result.diagnostics;
    }
}

TEST(HlslCompiler, DefaultsAreKeptAndTheirWarningsDropped)
{
    const char* source =
        "cbuffer MaterialBuffer : register(b3) { float4 Tint = {1, 2, 3, 4}; };\n"
        "float4 main() : SV_Target { return Tint; }";
    HlslCompileResult result = HlslCompiler::Compile(source, "/virtual/Tint_PS.hlsl", HlslStage::Pixel);
    ASSERT_TRUE(result.ok) << result.diagnostics;
    EXPECT_EQ(result.diagnostics, "");
    ASSERT_EQ(result.shader.defaults.size(), 1u);
    EXPECT_EQ(result.shader.defaults[0].variable, "Tint");
    EXPECT_EQ(result.shader.defaults[0].bytes.size(), 16u);
}

TEST(HlslCompiler, RewritesFrontEndMessages)
{
    struct Case
    {
        const char* log;
        const char* expected;
    };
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
        EXPECT_EQ(HlslCompiler::RewriteDiagnostics(c.log, "src.hlsl"), c.expected) << c.log;
    }
}

// An include handler over in-memory files, by the name the source writes, recording what the compiler
// asks of it. The files exist nowhere on disk, so a compile that succeeds read them through the handler.
class RecordingHandler final : public ShaderIncludeHandler
{
public:
    explicit RecordingHandler(std::map<std::string, std::string> files) : files_(std::move(files)) {}

    bool Open(const char* fileName, const void** data, std::size_t* byteCount) override
    {
        events.push_back(std::string("open ") + fileName);
        const auto found = files_.find(fileName);
        if (found == files_.end())
        {
            return false;
        }
        *data = found->second.data();
        *byteCount = found->second.size();
        open_.push_back(&found->second);
        return true;
    }

    void Close(const void* data) override
    {
        // The compiler must hand back the innermost file still open.
        if (open_.empty() || open_.back()->data() != data)
        {
            events.push_back("close of a file that is not the innermost open one");
            return;
        }
        for (const auto& [name, text] : files_)
        {
            if (&text == open_.back())
            {
                events.push_back("close " + name);
            }
        }
        open_.pop_back();
    }

    std::size_t OpenCount() const { return open_.size(); }

    std::vector<std::string> events;

private:
    std::map<std::string, std::string> files_;
    std::vector<const std::string*> open_;
};

TEST(HlslCompiler, IncludeHandlerSeesBalancedNestedOpenAndClose)
{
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
    const std::vector<std::string> pass = {
        "open a/First.hlsl", "open Inner.hlsl",  "close Inner.hlsl", "close a/First.hlsl",
        "open Empty.hlsl",   "close Empty.hlsl", "open Second.hlsl", "close Second.hlsl",
    };
    std::vector<std::string> twice = pass;  // the initial values are read in a pass of their own
    twice.insert(twice.end(), pass.begin(), pass.end());
    EXPECT_EQ(handler.events, twice);
    EXPECT_EQ(handler.OpenCount(), 0u);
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
    EXPECT_EQ(handler.events, std::vector<std::string>{"open Nowhere.hlsl"});
}

}  // namespace
}  // namespace Kiv::GpuShader
