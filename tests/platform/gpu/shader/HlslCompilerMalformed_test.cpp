// Malformed sources against the HLSL front end, which crashes on many of them: every one must be a failed
// compile whose message names the source, and the compiles after it must go on as before. Valid sources of
// the same shapes must compile.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "TestShaders.h"
#include "platform/gpu/shader/HlslCompiler.h"

namespace Kiv::GpuShader
{
namespace
{

// The pattern the engine reads compiler messages with.
const std::regex EngineDiagnosticLine(
    R"((.+)\((\d+),(\d+)(?:-(\d+))?\):\s*(error|warning)\s*([A-Z0-9]+):\s*(.+))");

// This text follows the source's path in a crash report. It stops after "signal " because the
// number that comes next depends on the crash, so a test can compare everything up to it. A report
// on "/virtual/Crash_PS.hlsl" thus has to begin "/virtual/Crash_PS.hlsl(1,1): error X3000: the
// shader compiler crashed (signal ".
constexpr const char* CrashMessage = "(1,1): error X3000: the shader compiler crashed (signal ";

// Chooses the stage by plain text search, so the lists below need no stage beside each source.
// "[numthreads(1, 1, 1)] void main(...)" gives Compute, "[maxvertexcount(3)] void main(...)" gives
// Geometry, and anything else counts as Pixel. A vertex shader added to a list would therefore be
// compiled as a pixel shader.
HlslStage StageOf(const std::string& source)
{
    // The word counts wherever it stands, not just on the entry point. The valid source whose
    // helper h carries numthreads, beside a main that returns SV_Target, is compiled for the
    // compute stage too. This test comes first, so it wins if a source holds both words.
    if (source.find("numthreads") != std::string::npos)
    {
        return HlslStage::Compute;
    }
    if (source.find("maxvertexcount") != std::string::npos)
    {
        return HlslStage::Geometry;
    }
    return HlslStage::Pixel;
}

// True when the diagnostics hold an error, in the engine's form, on the file at path.
bool HasErrorOn(const std::string& diagnostics, const std::string& path)
{
    // The log is taken line by line because regex_match has to cover its whole input and "." does
    // not match a line break. Empty diagnostics yield no line, and the answer is then false.
    std::istringstream lines(diagnostics);
    std::string line;
    while (std::getline(lines, line))
    {
        std::smatch match;
        // For "/virtual/Malformed.hlsl(3,5): error X3000: text", group 1 is the path, groups 2 and
        // 3 are 3 and 5, group 4 stays unmatched and group 5 is "error". The path is compared
        // character for character with the one passed to Compile, so a warning on it, or an error
        // on another file, does not count.
        if (std::regex_match(line, match, EngineDiagnosticLine) && match[1].str() == path &&
            match[5].str() == "error")
        {
            return true;
        }
    }
    return false;
}

// The processes this one started that have ended and are not yet reaped.
int ZombieChildren()
{
    // An ended child keeps its entry in /proc, in state Z, until its parent waits for it, so
    // counting those entries shows whether every worker was reaped. The count covers all children
    // of the test process, not just those Compile started.
    int zombies = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc"))
    {
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        // Much of /proc is not a process and has no stat file to read, and a process may vanish
        // between the listing and the open. Both cases end here as a failed read and are passed
        // over.
        if (!std::getline(stat, text))
        {
            continue;
        }
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const size_t close = text.rfind(')');
        // These start values match no zombie of ours.
        char state = 0;
        int parent = 0;
        // Reading starts just after the last parenthesis. With "4242 (a) b) Z 100 1", the rest is
        // " Z 100 1", which gives state Z and parent 100. Both fields must have been read, hence
        // the comparison with 2, before either is trusted to mean anything. The "self" entry is
        // this process, whose parent is another one, so it adds nothing.
        if (close != std::string::npos &&
            std::sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == getpid() &&
            state == 'Z')
        {
            ++zombies;
        }
    }
    return zombies;
}

// Every source fails to compile with an error on its own file, and a sound source compiles after each.
void ExpectEachFails(const std::vector<std::string>& sources)
{
    // All sources share one path, which serves as the name that the messages must carry.
    const std::string path = "/virtual/Malformed.hlsl";
    for (const std::string& source : sources)
    {
        const HlslCompileResult result = HlslCompiler::Compile(source, path, StageOf(source));
        // EXPECT rather than ASSERT lets the loop go on, so one run lists every source that
        // wrongly compiles. The source text is printed because the shared path would not tell
        // which one it was.
        EXPECT_FALSE(result.ok) << source;
        // A failed compile without a usable message is not enough. A crash report has the same
        // form and also satisfies this check, so these lists accept either a refusal or a reported
        // crash. Only the last test of the file insists on the crash text.
        EXPECT_TRUE(HasErrorOn(result.diagnostics, path)) << source << "\n" << result.diagnostics;
    }
    // One sound compile follows the whole list, not each source. It shows that the run of failures
    // has left the compiler able to work, but if it fails, the list has to be split to find which
    // source caused it.
    const HlslCompileResult after = HlslCompiler::Compile(
        "float4 main() : SV_Target { return float4(1, 0, 0, 1); }", "/virtual/After.hlsl", HlslStage::Pixel);
    EXPECT_TRUE(after.ok) << after.diagnostics;
}

// Array sizes that are not closed, brackets closed by another kind, and parameters without a name in a
// function named like the entry point (overloads included), whatever their qualifiers, type or semantic.
TEST(HlslCompilerMalformed, BrokenParameterListsFailTheCompile)
{
    // The broken piece is not always in the entry point: in the Sum and Pair sources main itself
    // is sound, and in the overload source a sound main comes before the one with the unnamed
    // float2. In the NONE source the name disappears in preprocessing, as "F NONE : SV_Position"
    // becomes "F : SV_Position", so the fault does not show in the text as written.
    ExpectEachFails({
        "float4 main(float4 a[2 3]) : SV_Target { return 0; }",
        "float4 main(float4 a[2) : SV_Target { return 0; }",
        "float4 main(float4 a[2, bool f]) : SV_Target { return 0; }",
        "float Sum(float2 w[]) { return w[0].x; }\nfloat4 main() : SV_Target { return 0; }",
        "float Sum(float v, float w[2][3 4]) { return v; }\nfloat4 main() : SV_Target { return 0; }",
        "struct Pair { float First(float v[2 3]) { return v[0]; } };\nfloat4 main() : SV_Target { return 0; "
        "}",
        "float4 main() : SV_Target { return 0; }\nconst float d[",
        "static const float d[2 3] = {1, 2};",
        "float4 main() : SV_Target { static const float3 f[6T = {float3(1, 0, 0)}; return 0; }",
        "float4 main() : SV_Target { return float4(1, 2, 3, 4]; }",
        "float4 main(float4 : SV_Position) : SV_Target { return 0; }",
        "float4 main(float4) : SV_Target { return 0; }",
        "float4 main(float4 p : SV_Position, float2) : SV_Target { return p; }",
        "float4 main(in const float4 : COLOR) : SV_Target { return 0; }",
        "float4 main(uniform float4) : SV_Target { return 0; }",
        "void main(out float4 : SV_Target) { }",
        "float4 main(float4[2] : TEXCOORD) : SV_Target { return 0; }",
        "float4 main(float4 : SV_Position = 1) : SV_Target { return 0; }",
        "float4 main(float4 p : SV_Position, Texture2D<float4>) : SV_Target { return p; }",
        "float4 main(float4 p : SV_Position, vector<float, 4> : COLOR) : SV_Target { return p; }",
        "float4 main(float4 p : SV_Position, struct T { float4 a : COLOR; }) : SV_Target { return p; }",
        "float4 main(float4 p : SV_Position, void) : SV_Target { return p; }",
        "struct I { float4 p : SV_Position; };\nfloat4 main(I i, float4) : SV_Target { return i.p; }",
        "typedef float4 F;\n#define NONE\nfloat4 main(F NONE : SV_Position) : SV_Target { return 0; }",
        "float4 main(float4 p : SV_Position) : SV_Target { return p; }\nfloat4 main(float2) { return 0; }",
        "[numthreads(1, 1, 1)] void main(uint3 : SV_DispatchThreadID) { }",
        "[maxvertexcount(3)] void main(triangle float4 p[3] : SV_Position, inout TriangleStream<float4>) { }",
        // An annotation where the parameter's name would be.
        "float4 main(float4 <int a = 1;> : SV_Position) : SV_Target { return 0; }",
    });
}

// A file-level name declared again as another kind of variable (another type, storage or array size, a
// struct, a sampler-state block, a cbuffer member), also when the statement goes on with words the front
// end cannot read.
TEST(HlslCompilerMalformed, GlobalsDeclaredAgainFailTheCompile)
{
    // A sound entry point, appended so that the second declaration is the one thing wrong with a
    // source. It begins with a line break, which keeps it apart from whatever unfinished statement
    // stands before it. The sources without it break off early or bring a main of their own.
    const std::string main = "\nfloat4 main() : SV_Target { return 0; }";
    // Members of a cbuffer are visible at file level, so they clash with globals. The four members
    // give the cases below a first declarator with an initial value, a second declarator, a plain
    // one and an array to clash with.
    const std::string buffer =
        "cbuffer B : register(b3) { float4 Tint = {1, 0, 0, 1}, Shade; bool Lit; float2 W[2]; };\n";
    // The two declarations must differ in more than their initial value or register: "float S;
    // float S;" is accepted and stands among the valid sources further down. In sources such as
    // "float X = 1 + 2 S;" the repeated name comes after a complete declarator with no comma
    // between, and must still fail the compile. The source that begins with "bool Lit;" has the
    // order turned round, with the cbuffer second.
    ExpectEachFails({
        "Texture2D S;float S",
        "Texture2D S; float S;" + main,
        "float S; float4 S;" + main,
        "int S; uint S;" + main,
        "SamplerState S; float S;" + main,
        "RWTexture2D<float4> S; float S;" + main,
        "Texture2D<float4> S; float S;" + main,
        "float S[2]; float S;" + main,
        "float S[2]; float S[3];" + main,
        "groupshared float S; float4 S;" + main,
        "struct S { float a; };\nfloat S;" + main,
        "struct { float a; } S; float S;" + main,
        "SamplerState S { Filter = MIN_MAG_MIP_LINEAR; };\nfloat S;" + main,
        "Texture2D S;\nTexture2D T; float U, S;" + main,
        "float S;" + main + "\nfloat4 S;",
        "Texture2D S; float S T;" + main,
        "Texture2D S; float S < int a = 1; >;" + main,
        "Texture2D S;float S2D S;f",
        "Texture2D S; float X S;" + main,
        "Texture2D S; float X : A S;" + main,
        "Texture2D S; float X : register(c0) S;" + main,
        "Texture2D S; float X[2] S;" + main,
        "Texture2D S; float X = 1 + 2 S;" + main,
        "Texture2D S; float X < int a = 1; > S;" + main,
        "Texture2D S; float X ` S;" + main,
        "cbuffer MaterialBuffer : register(b3) { bool Lit; };\nfloat4 Lit;\n"
        "float4 main() : SV_Target { return Lit; }",
        buffer + "float4 Lit;" + main,
        buffer + "const float2 W[2] = {1, 2};" + main,
        buffer + "float a, Tint;" + main,
        buffer + "float4 Lit\xf2\x99L\x80`;" + main,
        buffer + "float4 Shade garbage",
        "bool Lit;\n" + buffer + main,
    });
}

// A conditional expression whose last operand is a name nothing declares where the condition's value is
// taken (returned, passed, indexed with, operated on), or a name declared only in another scope.
TEST(HlslCompilerMalformed, ConditionalsOverUndeclaredNamesFailTheCompile)
{
    // Each body is put into the main built below, where p, Twice and Tint are known. The name
    // position is declared nowhere, main is a function, SV_Target is a semantic, and member exists
    // only inside struct T. Parentheses, nesting, a swizzle, an index or an argument around the
    // conditional must make no difference.
    const char* bodies[] = {
        "return true ? 1 : position;",
        "return (true ? 1 : position);",
        "return true ? 1 : (position);",
        "return true ? 1 : ((position));",
        "return 1 + (true ? 1 : position);",
        "return (true ? 1 : position).x;",
        "return true ? 1 : false ? 2 : position;",
        "return p.x > 0 ? p : main;",
        "if (true ? 1 : position) return 1; return 0;",
        "float a[2] = {1, 2}; return a[true ? 1 : position];",
        "return Twice(true ? 1 : position);",
        "return true ? 1 : SV_Target;",
        "return true ? 1 : posi tion;",
        "return true ? 1 : posi ` tion;",
        "return true ? 1 : member;",
    };
    std::vector<std::string> sources;
    // The text before the body is the same for each source and compiles on its own account. It
    // even holds a sound conditional, "c ? 1 : a" in Pick, where a is a member of the enclosing
    // struct, so the fault lies in the body alone.
    for (const char* body : bodies)
    {
        // The body is wrapped in std::string because a literal and a const char* cannot be joined
        // with +.
        sources.push_back(
            "cbuffer Values { float4 Tint; };\nfloat Twice(float v) { return v * 2; }\n"
            "struct Pair { float a; float Pick(bool c) { return c ? 1 : a; } };\nstruct T { float member; "
            "};\n"
            "float4 main(float4 p : SV_Position) : SV_Target\n{\n    " +
            std::string(body) + "\n}\n");
    }
    // The sources hold neither numthreads nor maxvertexcount, so all are compiled as pixel
    // shaders.
    ExpectEachFails(sources);
}

// A declaration outside a parameter list that makes an input or output (in, out, inout, a geometry
// primitive, a stream output type), at file level, in a namespace, a function body or an annotation.
TEST(HlslCompilerMalformed, InputsAndOutputsOutsideParameterListsFailTheCompile)
{
    // The parameter p gives the cases that extend main's body something to test and return, and
    // "in" is absent here so that the only such word is the one under test.
    const std::string main = "\nfloat4 main(float4 p : SV_Position) : SV_Target { return p; }";
    // What matters is the place, not the word: in the last source "in float4 x" is a proper
    // parameter, and the fault is "out float;" in the function's body. Several sources stop in
    // mid-declaration with no main, one of them behind a comment. Named members such as "in float
    // a;" in a struct or a cbuffer are accepted, as the valid sources below show.
    ExpectEachFails({
        "in",
        "in float",
        "in float;" + main,
        "in float 1;" + main,
        "out float4x4," + main,
        "inout Texture2D" + main,
        "in out",
        "static in float" + main,
        "precise in",
        "in float // a comment",
        "in float const",
        "triangle",
        "point float;" + main,
        "typedef in float;" + main,
        "layout(binding = 0) out float4[2];" + main,
        "in struct S { float a; };" + main,
        "TriangleStream<float4>",
        "out float4 o : SV_Target;" + main,
        "TriangleStream<float4> const s;" + main,
        "namespace N { in float; }" + main,
        "float x < in float; >;" + main,
        "struct S { float a < in float; >; };" + main,
        "float4 main(float4 p : SV_Position) : SV_Target { if (p.x > 0) in float; return p; }",
        "float4 main(float4 p : SV_Position) : SV_Target { for (in float i = 0; i < 2; ++i) { } return p; }",
        "struct S { float4 f(in float4 x) { out float; return x; } };" + main,
    });
}

// Valid HLSL of the shapes above compiles: conditionals over casts and calls, array sizes written as
// expressions, unnamed parameters outside the entry point, names that live in other scopes.
TEST(HlslCompilerMalformed, ValidSourcesOfTheSameShapesCompile)
{
    // Used by the first source alone, which samples a texture in one branch and casts 0 to float4
    // in the other.
    const std::string resources = "Texture2D T : register(t0);\nSamplerState S : register(s0);\n";
    // This opens main and leaves its body unclosed, so every text appended to it has to end with
    // "}". It resembles the wrapper of the failing conditionals, but here each last operand is a
    // declared name, a constant or an expression over them.
    const std::string conditional =
        "cbuffer Values { float4 Tint; };\nstruct Pair { float a; float Pick(bool c) { return c ? 1 : a; } "
        "};\n"
        "float4 main(float4 p : SV_Position) : SV_Target\n{\n    ";
    // These guard against refusing too much. Sizes have to be worked out, not just read: COUNT is
    // "2 + 1", so w[COUNT] takes the three-element w, while N + 1 is 4 and allows a[3]. Semantic
    // numbers leave room for what precedes them: the float4x4 at TEXCOORD0 takes slots 0 to 3, the
    // next one 4 to 7, and w[2] starts at 8. Repeating a global with the same type is accepted, as
    // is a local or parameter that hides one.
    const std::string sources[] = {
        resources +
            "float4 main(float4 p : SV_Position, float2 uv : TEXCOORD0) : SV_Target\n"
            "{ bool c = p.x > 0; return c ? T.Sample(S, uv) : (float4)0; }",
        "float4 main(float4 p : SV_Position) : SV_Target { int i = (int)p.x; return p.y > 0 ? 1 : (float)i; "
        "}",
        "float Sum(float a[2 * 2]) { return a[0] + a[3]; }\n"
        "float4 main(float4 p : SV_Position) : SV_Target { float a[4] = {1, 2, 3, p.x}; return Sum(a); }",
        "#define N 3\nfloat Sum(float a[N + 1]) { return a[0] + a[3]; }\n"
        "float4 main(float4 p : SV_Position) : SV_Target { float a[4] = {1, 2, 3, p.x}; return Sum(a); }",
        "#define COUNT 2 + 1\nfloat Sum(float w[COUNT]) { return w[0]; }\n"
        "float4 main() : SV_Target { float w[3] = {1, 2, 3}; return Sum(w); }",
        "struct Pair { float2 p; float First(float v[2]) { return v[0 + 1] + p[0]; } };\n"
        "cbuffer Values { float4 Scale[2]; };\n"
        "float4 main() : SV_Target { Pair q; q.p = Scale[1 + 0].xy; float v[2] = {1, 2}; return q.First(v); "
        "}",
        "static const float Weights[3] = {1, 2, 3};\n"
        "static const float2 Offset = float2(Weights[1 + 1], Weights[0]);\n"
        "float Sum(float w[0x3u], float2 pair[2][2]) { return w[1 + 1] + pair[1][0].x + Offset.x; }\n"
        "float4 main(float4 t[2] : TEXCOORD0) : SV_Target { float w[3] = {1, 2, 3}; "
        "float2 p[2][2]; p[0][0] = t[0].xy; p[0][1] = t[0].zw; p[1][0] = t[1].xy; p[1][1] = t[1].zw; "
        "return t[0 + 1] + Sum(w, p); }",
        "RWTexture2D<float4> o : register(u0);\n"
        "[numthreads(1, 1, 1)] void main(uint3 id : SV_DispatchThreadID) { o[id.xy] = 1; }",
        "float4 main(void) : SV_Target { return 0; }",
        "float4 main(float4 p : SV_Position, float4 sample : COLOR) : SV_Target { return p + sample; }",
        "float4 main(float4 p : SV_Position,) : SV_Target { return p; }",
        "float4 main(float4 p : SV_Position, vector<float, 4> v : COLOR, in const float4x4 m : TEXCOORD0, "
        "row_major float4x4 n : TEXCOORD4, struct T { float4 a : COLOR1; } t, struct { float4 b; } u : "
        "COLOR2, float4 w[2] : TEXCOORD8, float4 q : COLOR3 = float4(1, 2, 3, 4)) : SV_Target "
        "{ return p + v + t.a + u.b + w[1] + q + m[0] + n[1]; }",
        "float f(float) { return 1; }\nvoid g(out float, inout float2 : COLOR) { }\nfloat h(float);\n"
        "Texture2D t;\nfloat k(Texture2D, float[2]) { return 1; }\n"
        "float4 main() : SV_Target { float a[2] = {1, 2}; float x; float2 y = 0; g(x, y); "
        "return f(1) + h(x) + k(t, a); }\nfloat h(float v) { return v; }",
        "namespace N { float4 main(float4) { return 0; } }\nstruct S { float4 main(float4) { return 0; } };\n"
        "float4 main(float4 p : SV_Position) : SV_Target { S s; return N::main(p) + s.main(p); }",
        "[maxvertexcount(3)] void main(triangle float4 p[3] : SV_Position, inout TriangleStream<float4> s) { "
        "}",
        "float S; float S;\nfloat4 main() : SV_Target { return S; }",
        "float4 S = 1; float4 S = 2;\nfloat4 main() : SV_Target { return S; }",
        "float S : register(c0); float S : register(c1);\nfloat4 main() : SV_Target { return S; }",
        "cbuffer S { float a; };\nfloat S;\nfloat4 main() : SV_Target { return 0; }",
        "static const int S = 2; static const float X = (float)S, Y = X * S;\nTexture2D T; float Z : T;\n"
        "float4 main() : SV_Target { return 0; }",
        "namespace N { float a; }\nfloat N;\nfloat4 main() : SV_Target { return 0; }",
        "float4 main(float4 S : COLOR) : SV_Target { float4 T = S; return T; }\nfloat S;\nstatic float T;",
        "struct P { float4 a; float4 b[2]; } p, q[2];\nTexture2D<float4> t; vector<float, 4> v, w;\n"
        "static const float W[3] = {1, 2, 3};\nfloat f(float x);\nfloat f(float x) { return x; }\n"
        "typedef float4 F; F g;\n[numthreads(1, 1, 1)] void h() { }\n"
        "float4 main() : SV_Target { P r = p; return r.a + t.Load(int3(0, 0, 0)) + v + w + g + f(W[1]); }",
        "cbuffer B : register(b3) { float4 Tint = {1, 0, 0, 1}; bool Lit; };\n"
        "float4 main(float4 Lit : SV_Position) : SV_Target { float Tint = 1; return Lit * Tint; }",
        "cbuffer B : register(b3) { float4 Tint; };\nstruct Q { float Tint; } q;\nTexture2D B : "
        "register(t0);\n"
        "float4 main() : SV_Target { return q.Tint; }",
        conditional + "return p.x > 0 ? p : Tint;\n}",
        conditional + "float a = 1, b = 2; return p.x > 0 ? a : b;\n}",
        conditional + "float4 q = p; return p.x > 0 ? q : (p);\n}",
        conditional + "return p.x > 0 ? 1 : false;\n}",
        conditional + "Pair s; s.a = 1; return s.Pick(p.x > 0);\n}",
        conditional + "int i = 1; switch (i) { case 1: return p; default: return 0; }\n}",
        conditional + "for (int i = 0; i < 2; ++i) { p.x += i > 0 ? i : Tint.x; } return p;\n}",
        "float4 main(in float4 p : SV_Position, out float d : SV_Depth, inout float e : COLOR) : SV_Target "
        "{ d = 0; return p + e; }",
        "struct S { in float a; triangle float b; float4 Scale(in float4 v) { return v * a; } };\n"
        "cbuffer C : register(b0) { in float c; };\n"
        "float4 main(float4 p : SV_Position) : SV_Target { S s; s.a = c; s.b = 1; return s.Scale(p); }",
        "struct V { float4 p : SV_Position; };\n"
        "[maxvertexcount(3)] void main(triangle V input[3], inout TriangleStream<V> stream) "
        "{ for (int i = 0; i < 3; ++i) { stream.Append(input[i]); } }",
    };
    for (const std::string& source : sources)
    {
        // The stage again comes from the text, so a compute or geometry source can join the list
        // without further marking.
        const HlslCompileResult result =
            HlslCompiler::Compile(source, "/virtual/Valid.hlsl", StageOf(source));
        // Success is the only demand. Diagnostics are printed to explain a failure and are not
        // required to be empty, so a warning does not break this test.
        EXPECT_TRUE(result.ok) << source << "\n" << result.diagnostics;
    }
}

// Sources the front end is known to crash on (those the fuzzer found, and others written slightly
// differently): the compile fails with a message that names the source and the crash, no ended worker is
// left unreaped, and the next compile runs in a new worker.
TEST(HlslCompilerMalformed, FrontEndCrashesAreFailedCompilesNamingTheSource)
{
    // The list starts with three sources written here. Two of these shapes also occur in the tests
    // above, where any failure will do, but here the compile has to end in a reported crash. A
    // front end that learns to refuse one properly makes this test fail, and the source then
    // belongs in a list above.
    std::vector<std::string> crashers = {
        "float4 main(float4 <int a = 1;> : SV_Position) : SV_Target { return 0; }",
        "struct T { float position; }; float4 main(float4 k : SV_Position) : SV_Target "
        "{ return true ? 1 : position; }",
        "static const float d[2 3] = {1, 2};",
    };
    // The iterator throws if the folder is missing, which fails the test. The order of its entries
    // is unspecified, so no source may depend on the one before it.
    const std::string reproducers = ShaderTest::SourceDir() + "/fuzz/reproducers/shader_source";
    for (const auto& entry : std::filesystem::directory_iterator(reproducers))
    {
        // Only files with this prefix take part, so other files can be kept in the folder.
        if (entry.path().filename().string().starts_with("crash-"))
        {
            crashers.push_back(ShaderTest::ReadText(entry.path().string()));
        }
    }
    // Three sources are built in, so at least seven must come from the folder. Without this floor
    // an emptied folder would go unnoticed.
    ASSERT_GE(crashers.size(), 10u);
    const std::string path = "/virtual/Crash_PS.hlsl";
    for (const std::string& source : crashers)
    {
        // All are compiled as pixel shaders, without StageOf, since the files may hold any text at
        // all.
        const HlslCompileResult result = HlslCompiler::Compile(source, path, HlslStage::Pixel);
        EXPECT_FALSE(result.ok);
        // Position 0 means that the crash report comes first, with nothing printed before it.
        EXPECT_EQ(result.diagnostics.find(path + CrashMessage), 0u) << source << "\n" << result.diagnostics;
        // Together with the check above, this pins the text on both sides of the signal number and
        // leaves the number itself open.
        EXPECT_NE(result.diagnostics.find(") while compiling this shader"), std::string::npos)
            << result.diagnostics;
        // The crash report must also be readable as an ordinary error line, or the engine would
        // miss it.
        EXPECT_TRUE(HasErrorOn(result.diagnostics, path)) << result.diagnostics;
        // Checked straight after the compile returns, so Compile has to have waited for the
        // crashed worker by then; reaping it at the next compile would be too late.
        EXPECT_EQ(ZombieChildren(), 0);

        // Unlike in ExpectEachFails, the sound compile is inside the loop, so recovery is proved
        // after each single crash.
        const HlslCompileResult after = HlslCompiler::Compile("float4 main() : SV_Target { return 1; }",
                                                              "/virtual/After_PS.hlsl", HlslStage::Pixel);
        EXPECT_TRUE(after.ok) << after.diagnostics;
    }
}

}  // namespace
}  // namespace Kiv::GpuShader
