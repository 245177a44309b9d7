// What a Direct3D 11 device cannot run is refused by the compile, naming the source, the member, array,
// table or resource, the count and the limit, and again by every reader of a container made elsewhere:
// constant buffers, push-constant blocks and tbuffers over 4096 16-byte constants, temporary arrays over
// 4096 registers, tables read at a variable index over the immediate constant buffer's 4096, groupshared
// memory over 32 KiB, a pixel shader's inputs over 32 registers, and resources beyond a stage's slots
// (b0-b13, t0-t127, s0-s15, u0-u7). What stays within them compiles, counted as Direct3D's compiler counts
// it: every array the source declares once, whatever copies the front end makes, unless a function writes
// the copy it was handed by value.
#include "platform/gpu/shader/ShaderLimits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TestShaders.h"
#include "platform/gpu/shader/GlslTranslator.h"
#include "platform/gpu/shader/HlslCompiler.h"
#include "platform/gpu/shader/ShaderReflector.h"

namespace Kiv::GpuShader
{
namespace
{

// A pixel shader that reads and writes what `declarations` declares through `body`, indexed by the
// pixel's position so that nothing folds away.
std::string PixelShader(const std::string& declarations, const std::string& body)
{
    return declarations + "\nfloat4 main(float4 p : SV_Position) : SV_Target\n{\n    int i = (int)p.x;\n" +
           "    int j = (int)p.y;\n" + body + "\n}\n";
}

// A compute shader of one thread group, with i and j from the thread's place.
std::string ComputeShader(const std::string& declarations, const std::string& body)
{
    return declarations + "\nRWStructuredBuffer<float4> Output : register(u0);\n[numthreads(8, 8, 1)]\n" +
           "void main(uint3 id : SV_DispatchThreadID)\n{\n    int i = (int)id.x;\n    int j = (int)id.y;\n" +
           body + "\n}\n";
}

// A static const table of `count` elements of `type`, each of `components` values made from its index plus
// `seed`, so that two tables hold different values.
std::string Table(const std::string& type, const std::string& name, int count, int seed = 0,
                  int components = 1)
{
    std::string text = "static const " + type + " " + name + "[" + std::to_string(count) + "] = {";
    for (int k = 0; k < count; ++k)
    {
        text += (k ? ", " : "") + type + "(";
        for (int c = 0; c < components; ++c)
        {
            text += (c ? ", " : "") + std::to_string(k + seed);
        }
        text += ")";
    }
    return text + "};";
}

// `count` declarations made from one with "#" standing for their number.
std::string Repeat(const std::string& pattern, int count, int first = 0, const std::string& joint = "\n")
{
    // Appended a character at a time: GCC 12 at -O3 takes a replace inside the copy for an overlapping one
    // (-Werror=restrict).
    std::string text;
    for (int k = first; k < first + count; ++k)
    {
        if (k > first)
        {
            text += joint;
        }
        const std::string number = std::to_string(k);
        for (const char c : pattern)
        {
            if (c == '#')
            {
                text += number;
            }
            else
            {
                text += c;
            }
        }
    }
    return text;
}

// A function that writes the array it is handed by value and reads it back.
std::string ByValueWriter(int length)
{
    const std::string n = std::to_string(length);
    return "float f(float v[" + n + "], int k) { v[k & 1023] = 1; return v[(k + 7) & 1023]; }";
}

struct Shader
{
    const char* what;
    std::string source;
    HlslStage stage = HlslStage::Pixel;
};

TEST(ShaderLimits, CompilesBeyondTheDeviceAreRefusedNamingTheSourceTheMemberAndTheLimit)
{
    struct Case
    {
        Shader shader;
        const char* expected;  // the message after "<source>(1,1): error X3000: "
    };
    const Case cases[] = {
        {{"static array", PixelShader("static float a[2147483647];", "a[i] = p.y; return a[j];")},
         "array a: the shader's temporary arrays take 2147483647 registers; a shader holds at most 4096"},
        {{"local array of 2^32 elements, past 32 bits",
          PixelShader("", "float a[65536][65536]; a[i][j] = 1; return a[j][i];")},
         "array a: the shader's temporary arrays take 4294967296 registers; a shader holds at most 4096"},
        {{"local array past 64 bits",
          PixelShader("", "float a[0x7fffffff][0x7fffffff][0x7fffffff]; a[i][j][0] = 1; return a[j][i][0];")},
         "array a: the shader's temporary arrays take more than 18446744073709551614 registers; a shader "
         "holds at most 4096"},
        {{"local array of 200,000 floats", PixelShader("", "float a[200000]; a[i] = 1; return a[j];")},
         "array a: the shader's temporary arrays take 200000 registers; a shader holds at most 4096"},
        // Each float4x4 element takes four registers, and the arrays of a shader count together: the one
        // that passes the limit is named.
        {{"arrays together",
          PixelShader("", "float a[3000]; float4x4 b[300]; a[i] = 1; b[j][0] = 2; return a[j] + b[i][1];")},
         "array b: the shader's temporary arrays take 4200 registers; a shader holds at most 4096"},
        {{"local matrices", PixelShader("", "float4x4 m[1025]; m[i][0] = 1; return m[j][1];")},
         "array m: the shader's temporary arrays take 4100 registers; a shader holds at most 4096"},
        // The copies the front end makes for a call are not counted, nor named: the source's arrays are.
        {{"arrays beside a function's copies",
          PixelShader("float g(float v[3000], int k) { return v[k]; }",
                      "float a[3000]; float b[1100]; a[i] = 1; b[j] = 2; return g(a, i) + g(a, j) + b[i];")},
         "array b: the shader's temporary arrays take 4100 registers; a shader holds at most 4096"},
        {{"a returned struct's array beside another",
          PixelShader("struct S { float v[3000]; }; S Make(int k) { S s; s.v[k] = 3; return s; }",
                      "float b[1100]; b[j] = 2; return Make(i).v[j] + b[i];")},
         "array b: the shader's temporary arrays take 4100 registers; a shader holds at most 4096"},
        // A local array written in place is a temporary, even when its first value is a table.
        {{"a table copied and written",
          PixelShader(Table("float", "T", 4097), "float a[4097] = T; a[i] = 0; return a[j];")},
         "array a: the shader's temporary arrays take 4097 registers; a shader holds at most 4096"},
        // Tables read at a variable index share the immediate constant buffer, each once.
        {{"a table past the immediate constant buffer",
          PixelShader(Table("float", "Weights", 4097), "return Weights[i] + Weights[j];")},
         "table Weights: the shader's tables read at a variable index take 4097 registers; its immediate "
         "constant buffer holds at most 4096"},
        // Each float2x2 element takes two registers.
        {{"tables together",
          PixelShader(Table("float", "First", 2897) + Table("float2x2", "Second", 600, 7, 4),
                      "return First[i] + Second[j][0].xyxy + First[j];")},
         "table Second: the shader's tables read at a variable index take 4097 registers; its immediate "
         "constant buffer holds at most 4096"},
        {{"cbuffer of 2^31 - 1 constants",
          PixelShader("cbuffer B : register(b0) { float4 a[0x7fffffff]; }", "return a[i];")},
         "cbuffer B member a: the buffer takes 2147483647 16-byte constants; a constant buffer holds at most "
         "4096"},
        {{"cbuffer of 70,000 constants",
          PixelShader("cbuffer B : register(b0) { float4 a[70000]; }", "return a[i];")},
         "cbuffer B member a: the buffer takes 70000 16-byte constants; a constant buffer holds at most "
         "4096"},
        {{"a member after a full buffer",
          PixelShader("cbuffer B : register(b0) { float4 a[4096]; float b; }", "return a[i] + b;")},
         "cbuffer B member b: the buffer takes 4097 16-byte constants; a constant buffer holds at most 4096"},
        {{"cbuffer of two dimensions",
          PixelShader("cbuffer B : register(b0) { float4 a[64][65]; }", "return a[i][j];")},
         "cbuffer B member a: the buffer takes 4160 16-byte constants; a constant buffer holds at most 4096"},
        {{"cbuffer matrices",
          PixelShader("cbuffer B : register(b0) { float4x4 m[1025]; }", "return m[i][0];")},
         "cbuffer B member m: the buffer takes 4100 16-byte constants; a constant buffer holds at most 4096"},
        // A row_major float4x2 stores four rows, one constant each.
        {{"cbuffer of row-major matrices",
          PixelShader("cbuffer B : register(b0) { row_major float4x2 m[2048]; }", "return m[i][0].xyxy;")},
         "cbuffer B member m: the buffer takes 8192 16-byte constants; a constant buffer holds at most 4096"},
        {{"tbuffer of 2^31 - 1 constants",
          PixelShader("tbuffer T : register(t0) { float4 a[0x7fffffff]; }", "return a[i];")},
         "tbuffer T member a: the buffer takes 2147483647 16-byte constants; a texture buffer holds at most "
         "4096"},
        {{"tbuffer one constant over",
          PixelShader("tbuffer T : register(t0) { float4 a[4096]; float b; }", "return a[i] + b;")},
         "tbuffer T member b: the buffer takes 4097 16-byte constants; a texture buffer holds at most 4096"},
        {{"groupshared of 2^31 - 1 floats",
          ComputeShader("groupshared float g[0x7fffffff];", "g[i] = 1; Output[i] = g[j];"),
          HlslStage::Compute},
         "groupshared g: the shader's groupshared memory takes 8589934588 bytes; a thread group shares at "
         "most 32768"},
        {{"groupshared together",
          ComputeShader("groupshared float a[4096]; groupshared float3 b[2731];",
                        "a[i] = 1; b[j] = 2; Output[i] = a[j] + b[i].x;"),
          HlslStage::Compute},
         "groupshared b: the shader's groupshared memory takes 49156 bytes; a thread group shares at most "
         "32768"},
        {{"an array of 2^31 - 1 constant buffers",
          PixelShader("struct S { float4 x; }; ConstantBuffer<S> Buffers[0x7fffffff] : register(b0);",
                      "return Buffers[i].x;")},
         "cbuffer Buffers: its 2147483647 elements take slots b0 to b2147483646; a shader stage has 14 "
         "constant-buffer slots (b0 to b13)"},
        {{"an array of constant buffers past b13",
          PixelShader("struct S { float4 x; }; ConstantBuffer<S> Buffers[3] : register(b12);",
                      "return Buffers[i].x;")},
         "cbuffer Buffers: its 3 elements take slots b12 to b14; a shader stage has 14 constant-buffer slots "
         "(b0 to b13)"},
        {{"a constant buffer at b14",
          PixelShader("cbuffer Fourteenth : register(b14) { float4 x; }", "return x;")},
         "cbuffer Fourteenth: it takes slot b14; a shader stage has 14 constant-buffer slots (b0 to b13)"},
        // Resources declared without a register take the lowest free slots in the order declared, as
        // Direct3D's compiler gives them: the first that finds none is named at the slot past the last.
        {{"fifteen constant buffers",
          PixelShader(Repeat("cbuffer B# { float4 x#; }", 15), "return " + Repeat("x#", 15, 0, " + ") + ";")},
         "cbuffer B14: it takes slot b14; a shader stage has 14 constant-buffer slots (b0 to b13)"},
        {{"2^31 - 1 textures",
          PixelShader("Texture2D Textures[0x7fffffff] : register(t0); SamplerState s : register(s0);",
                      "return Textures[i].Sample(s, p.xy);")},
         "texture Textures: its 2147483647 elements take slots t0 to t2147483646; a shader stage has 128 "
         "shader-resource slots (t0 to t127)"},
        {{"a texture at t128",
          PixelShader("Texture2D Far : register(t128);", "return Far.Load(int3(i, j, 0));")},
         "texture Far: it takes slot t128; a shader stage has 128 shader-resource slots (t0 to t127)"},
        {{"129 shader resources",
          PixelShader("Texture2D Textures[127] : register(t0); tbuffer Extra : register(t127) { float4 e; }\n"
                      "Buffer<float4> Last;",
                      "return Textures[i].Load(int3(i, j, 0)) + e + Last[j];")},
         "texture Last: it takes slot t128; a shader stage has 128 shader-resource slots (t0 to t127)"},
        {{"a sampler at s16", PixelShader("Texture2D t : register(t0); SamplerState Far : register(s16);",
                                          "return t.Sample(Far, p.xy);")},
         "sampler Far: it takes slot s16; a shader stage has 16 sampler slots (s0 to s15)"},
        {{"17 samplers",
          PixelShader(
              "Texture2D t : register(t0);\n" + Repeat("SamplerState s# : register(s#);", 16) +
                  "\nSamplerState Another;",
              "return " + Repeat("t.Sample(s#, p.xy)", 16, 0, " + ") + " + t.Sample(Another, p.xy);")},
         "sampler Another: it takes slot s16; a shader stage has 16 sampler slots (s0 to s15)"},
        {{"a sampler array read at its ends past s15",
          PixelShader("Texture2D t : register(t0); SamplerState s[16] : register(s1);",
                      "return t.Sample(s[0], p.xy) + t.Sample(s[15], p.xy);")},
         "sampler s: its 16 elements take slots s1 to s16; a shader stage has 16 sampler slots (s0 to s15)"},
        {{"100,000 RW textures",
          PixelShader("RWTexture2D<float4> U[100000] : register(u1);", "U[i][int2(i, j)] = p; return p;")},
         "texture U: its 100000 elements take slots u1 to u100000; a shader stage has 8 unordered-access "
         "slots (u0 to u7)"},
        {{"a RW buffer at u8",
          ComputeShader("RWBuffer<float4> Far : register(u8);", "Far[i] = 1; Output[i] = 2;"),
          HlslStage::Compute},
         "buffer Far: it takes slot u8; a shader stage has 8 unordered-access slots (u0 to u7)"},
        {{"nine unordered-access views",
          ComputeShader(Repeat("RWStructuredBuffer<float4> B#;", 8, 1),
                        Repeat("B#[i] = #;", 8, 1, " ") + " Output[i] = 0;"),
          HlslStage::Compute},
         "buffer B8: it takes slot u8; a shader stage has 8 unordered-access slots (u0 to u7)"},
        {{"pixel inputs of 4001 registers",
          "float4 main(float4 p : SV_Position, float4 t[4000] : TEXCOORD0) : SV_Target { return t[(int)p.x]; "
          "}"},
         "input t: the pixel shader's inputs take 4001 registers; a pixel shader has 32 input registers"},
        {{"pixel inputs one register over",
          "float4 main(float4 p : SV_Position, float3 n : NORMAL, float4 t[31] : TEXCOORD0) : SV_Target\n"
          "{ return t[(int)p.x] + n.x; }"},
         "input t: the pixel shader's inputs take 33 registers; a pixel shader has 32 input registers"},
        {{"a push-constant block of 70,000 constants",
          PixelShader("[[vk::push_constant]] cbuffer P { float4 a[70000]; }", "return a[i];")},
         "cbuffer P member a: the buffer takes 70000 16-byte constants; a constant buffer holds at most "
         "4096"},
        {{"a push-constant block one constant over",
          PixelShader("[[vk::push_constant]] cbuffer P { float4 a[4096]; float b; }", "return a[i] + b;")},
         "cbuffer P member b: the buffer takes 4097 16-byte constants; a constant buffer holds at most 4096"},
        {{"a push-constant block beside fourteen constant buffers",
          PixelShader(
              Repeat("cbuffer B# { float4 x#; }", 14) + "\n[[vk::push_constant]] cbuffer P { float4 y; }",
              "return " + Repeat("x#", 14, 0, " + ") + " + y;")},
         "cbuffer P: the shader's constant buffers take 15 slots; a shader stage has 14 constant-buffer "
         "slots "
         "(b0 to b13)"},
        // A function that writes the array it was handed by value writes a copy, while the caller's array
        // keeps its values for the caller to read after the call.
        {{"an array handed by value to a function that writes it",
          PixelShader(ByValueWriter(3000), "float a[3000]; a[i] = 2; float r = f(a, i); return r + a[j];")},
         "array v: the shader's temporary arrays take 6000 registers; a shader holds at most 4096"},
        {{"an array handed by value in a loop of calls",
          PixelShader(
              ByValueWriter(3000),
              "float a[3000]; a[i] = 2; float r = 0; for (int k = 0; k < 4; ++k) { r += f(a, i + k); }\n"
              "return r + a[j];")},
         "array v: the shader's temporary arrays take 6000 registers; a shader holds at most 4096"},
        {{"an array handed on by value to a function that writes it",
          PixelShader(ByValueWriter(3000) + "\nfloat g(float w[3000], int k) { return f(w, k) + w[k]; }",
                      "float a[3000]; a[i] = 2; return g(a, i) + a[j];")},
         "array a: the shader's temporary arrays take 6000 registers; a shader holds at most 4096"},
    };
    for (const Case& c : cases)
    {
        const std::string path = "/virtual/Limits_PS.hlsl";
        const HlslCompileResult result = HlslCompiler::Compile(c.shader.source, path, c.shader.stage);
        EXPECT_FALSE(result.ok) << c.shader.what;
        EXPECT_TRUE(result.shader.spirv.empty()) << c.shader.what;
        EXPECT_NE(result.diagnostics.find(path + "(1,1): error X3000: " + c.expected + "\n"),
                  std::string::npos)
            << c.shader.what << ": " << result.diagnostics;
    }
}

TEST(ShaderLimits, ShadersAtTheLimitsAndOrdinaryArraysCompile)
{
    const Shader shaders[] = {
        {"cbuffer at its limit", PixelShader("cbuffer B : register(b0) { float4 a[4096]; }", "return a[i];")},
        {"cbuffer of floats", PixelShader("cbuffer B : register(b0) { float a[4096]; }", "return a[i];")},
        {"cbuffer of matrices",
         PixelShader("cbuffer B : register(b0) { float4x4 m[1024]; }", "return m[i][0];")},
        // A column_major float4x2 stores two columns, one constant each.
        {"cbuffer of column-major matrices",
         PixelShader("cbuffer B : register(b0) { float4x2 m[2048]; }", "return m[i][0].xyxy;")},
        {"cbuffer of two dimensions at its limit",
         PixelShader("cbuffer B : register(b0) { float4 a[64][64]; }", "return a[i][j];")},
        {"tbuffer at its limit", PixelShader("tbuffer T : register(t0) { float4 a[4096]; }", "return a[i];")},
        {"static array at the limit", PixelShader("static float4 a[4096];", "a[j] = 2; return a[i];")},
        {"local matrices at the limit", PixelShader("", "float4x4 m[1024]; m[i][0] = 1; return m[j][1];")},
        {"two local arrays at the limit",
         PixelShader("", "float a[2048]; float b[2048]; a[i] = 1; b[j] = 2; return a[j] + b[i];")},
        {"small tables", PixelShader("static const float w[9] = {1, 2, 3, 4, 5, 4, 3, 2, 1};",
                                     "float s[4] = {1, 2, 3, 4}; return w[i] * s[j];")},
        // Direct3D's compiler inlines calls: an array handed to a function, or filled by one, is the
        // caller's.
        {"an array handed to a function twice",
         PixelShader("float g(float v[3000], int k) { return v[k]; }",
                     "float a[3000]; a[i] = 1; return g(a, i) + g(a, i + 1);")},
        {"an out parameter",
         PixelShader(
             "void o(out float v[2500], int k) { for (int n = 0; n < 2500; ++n) { v[n] = n; } v[k] = 2; }",
             "float a[2500]; o(a, i); return a[j];")},
        {"an inout parameter", PixelShader("void io(inout float v[2500], int k) { v[k] += 2; }",
                                           "float a[2500]; a[j] = 1; io(a, i); io(a, j); return a[j];")},
        {"a struct returned by value and indexed",
         PixelShader("struct S { float v[3000]; }; S Make(int k) { S s; s.v[k] = 3; return s; }",
                     "return Make(i).v[j];")},
        {"a struct returned by value into a variable",
         PixelShader("struct S { float v[3000]; }; S Make(int k) { S s; s.v[k] = 3; return s; }",
                     "S r = Make(i); return r.v[j] + Make(j).v[i];")},
        // A table read at a variable index is kept once in the immediate constant buffer, apart from the
        // temporaries, however often it is read.
        {"a table read in five places",
         PixelShader(Table("float4", "T", 1024), "return T[i] + T[i + 1] + T[j] + T[j + 1] + T[i + j];")},
        {"a table at the immediate constant buffer's limit beside a local array",
         PixelShader(Table("float", "T", 4096), "float a[16]; a[i] = 2; return T[i] + a[j];")},
        {"tables together at the limit",
         PixelShader(Table("float", "First", 2048) + Table("float", "Second", 2048, 5),
                     "float a[4096]; a[i] = 1; return First[i] + Second[j] + a[j];")},
        {"a table handed to a function",
         PixelShader(Table("float", "T", 4000) + "\nfloat g(float v[4000], int k) { return v[k]; }",
                     "float a[96]; a[i] = 1; return g(T, i) + g(T, j) + a[j];")},
        {"groupshared at the limit",
         ComputeShader("groupshared float4 g[2048];", "g[i] = 1; Output[i] = g[j];"), HlslStage::Compute},
        {"groupshared together at the limit",
         ComputeShader("groupshared float a[4096]; groupshared float3 b[1365]; groupshared float c;",
                       "a[i] = 1; b[j] = 2; c = 3; Output[i] = a[j] + b[i].x + c;"),
         HlslStage::Compute},
        // Every slot of a stage, and resources declared beyond them that the code never reads (as the shared
        // include's anti-aliasing buffer at b14 in every shader but the anti-aliasing one).
        {"fourteen constant buffers", PixelShader(Repeat("cbuffer B# : register(b#) { float4 x#; }", 14) +
                                                      "\ncbuffer Unread : register(b14) { float4 unread; }",
                                                  "return " + Repeat("x#", 14, 0, " + ") + ";")},
        {"constant buffers without registers",
         PixelShader(Repeat("cbuffer B# { float4 x#; }", 14), "return " + Repeat("x#", 14, 0, " + ") + ";")},
        {"an array of constant buffers to b13",
         PixelShader("struct S { float4 x; }; ConstantBuffer<S> Buffers[4] : register(b10);",
                     "return Buffers[i].x;")},
        {"128 shader resources",
         PixelShader("Texture2D Textures[126] : register(t0); tbuffer Extra : register(t126) { float4 e; }\n"
                     "Buffer<float4> Last : register(t127); Texture2D Unread : register(t300);",
                     "return Textures[i].Load(int3(i, j, 0)) + e + Last[j];")},
        {"16 samplers",
         PixelShader("Texture2D t : register(t0);\n" + Repeat("SamplerState s# : register(s#);", 16) +
                         "\nSamplerState Unread : register(s40);",
                     "return " + Repeat("t.Sample(s#, p.xy)", 16, 0, " + ") + ";")},
        {"a sampler array over s0 to s15 read at its ends",
         PixelShader("Texture2D t : register(t0); SamplerState s[16] : register(s0);",
                     "return t.Sample(s[0], p.xy) + t.Sample(s[15], p.xy);")},
        {"a RW texture at u7",
         PixelShader("RWTexture2D<float4> Last : register(u7);", "Last[int2(i, j)] = p; return p;")},
        // An append buffer's counter is kept in its view.
        {"eight unordered-access views",
         ComputeShader("AppendStructuredBuffer<float4> Queue : register(u1);\n" +
                           Repeat("RWTexture2D<float4> U# : register(u#);", 6, 2) +
                           "\nRWTexture2D<float4> Unread : register(u40);",
                       "Queue.Append(1); " + Repeat("U#[int2(i, j)] = #;", 6, 2, " ") + " Output[i] = 0;"),
         HlslStage::Compute},
        {"pixel inputs of 32 registers",
         "float4 main(float4 p : SV_Position, float4 t[31] : TEXCOORD0) : SV_Target { return t[(int)p.x]; }"},
        // The coverage mask is read apart from the inputs' registers.
        {"32 registers of pixel inputs beside the coverage mask",
         "float4 main(float4 t[32] : TEXCOORD0, uint c : SV_Coverage) : SV_Target { return t[c % 32]; }"},
        {"a push-constant block at its limit",
         PixelShader("[[vk::push_constant]] cbuffer P { float4 a[4096]; }", "return a[i];")},
        {"thirteen constant buffers and a push-constant block",
         PixelShader(
             Repeat("cbuffer B# { float4 x#; }", 13) + "\n[[vk::push_constant]] cbuffer P { float4 y; }",
             "return " + Repeat("x#", 13, 0, " + ") + " + y;")},
        {"an array handed by value to a function that writes it, at the limit",
         PixelShader(ByValueWriter(2048), "float a[2048]; a[i] = 2; float r = f(a, i); return r + a[j];")},
    };
    for (const Shader& shader : shaders)
    {
        const HlslCompileResult result =
            HlslCompiler::Compile(shader.source, "/virtual/AtLimit_PS.hlsl", shader.stage);
        EXPECT_TRUE(result.ok) << shader.what << "\n" << result.diagnostics;
        EXPECT_EQ(ShaderLimits::Check(result.shader.spirv), std::nullopt) << shader.what;
    }
}

// The code with the one integer constant of value `from` given the value `to`: a container as the build
// would not make it.
CompiledShader WithConstant(CompiledShader shader, uint32_t from, uint32_t to)
{
    constexpr uint32_t OpConstant = 43;
    int replaced = 0;
    std::vector<uint32_t>& words = shader.spirv;
    for (size_t pos = 5; pos < words.size() && (words[pos] >> 16) != 0; pos += words[pos] >> 16)
    {
        if ((words[pos] & 0xFFFF) == OpConstant && (words[pos] >> 16) == 4 && words[pos + 3] == from)
        {
            words[pos + 3] = to;
            ++replaced;
        }
    }
    EXPECT_EQ(replaced, 1) << "the source's constant " << from;
    return shader;
}

TEST(ShaderLimits, ContainersBeyondTheDeviceAreRefusedByEveryReader)
{
    struct Case
    {
        Shader shader;
        uint32_t from;
        uint32_t to;
        const char* expected;
    };
    // Sizes the compile takes, turned into sizes it refuses.
    const Case cases[] = {
        {{"cbuffer", PixelShader("cbuffer B : register(b0) { float4 a[4093]; }", "return a[i];")},
         4093,
         70000,
         "cbuffer B member a: the buffer takes 70000 16-byte constants; a constant buffer holds at most "
         "4096"},
        {{"cbuffer past 32 bits",
          PixelShader("cbuffer B : register(b0) { float4 a[4093]; }", "return a[i];")},
         4093,
         0xFFFFFFFF,
         "cbuffer B member a: the buffer takes 4294967295 16-byte constants; a constant buffer holds at most "
         "4096"},
        {{"local array", PixelShader("", "float a[4093]; a[i] = 1; return a[j];")},
         4093,
         200000,
         "array a: the shader's temporary arrays take 200000 registers; a shader holds at most 4096"},
        {{"tbuffer", PixelShader("tbuffer T : register(t0) { float4 a[4093]; }", "return a[i];")},
         4093,
         70000,
         "tbuffer T member a: the buffer takes 70000 16-byte constants; a texture buffer holds at most 4096"},
        {{"groupshared", ComputeShader("groupshared float g[4093];", "g[i] = 1; Output[i] = g[j];"),
          HlslStage::Compute},
         4093,
         9000,
         "groupshared g: the shader's groupshared memory takes 36000 bytes; a thread group shares at most "
         "32768"},
        {{"constant buffers",
          PixelShader("struct S { float4 x; }; ConstantBuffer<S> Buffers[13] : register(b1);",
                      "return Buffers[i].x;")},
         13,
         14,
         "cbuffer Buffers: its 14 elements take slots b1 to b14; a shader stage has 14 constant-buffer slots "
         "(b0 to b13)"},
        {{"textures",
          PixelShader("Texture2D Textures[127] : register(t1);", "return Textures[i].Load(int3(i, j, 0));")},
         127,
         128,
         "texture Textures: its 128 elements take slots t1 to t128; a shader stage has 128 shader-resource "
         "slots (t0 to t127)"},
        {{"samplers", PixelShader("Texture2D t : register(t0); SamplerState Samplers[15] : register(s1);",
                                  "return t.Sample(Samplers[i], p.xy);")},
         15,
         16,
         "sampler Samplers: its 16 elements take slots s1 to s16; a shader stage has 16 sampler slots (s0 to "
         "s15)"},
        {{"unordered-access views",
          PixelShader("RWTexture2D<float4> U[7] : register(u1);", "U[i][int2(i, j)] = p; return p;")},
         7,
         8,
         "texture U: its 8 elements take slots u1 to u8; a shader stage has 8 unordered-access slots (u0 to "
         "u7)"},
        {{"pixel inputs",
          "float4 main(float4 p : SV_Position, float4 t[31] : TEXCOORD0) : SV_Target { return t[(int)p.x]; "
          "}"},
         31,
         32,
         "input t: the pixel shader's inputs take 33 registers; a pixel shader has 32 input registers"},
        {{"push-constant block",
          PixelShader("[[vk::push_constant]] cbuffer P { float4 a[4093]; }", "return a[i];")},
         4093,
         70000,
         "cbuffer P member a: the buffer takes 70000 16-byte constants; a constant buffer holds at most "
         "4096"},
        {{"an array handed by value to a function that writes it",
          PixelShader(ByValueWriter(2000), "float a[2000]; a[i] = 2; float r = f(a, i); return r + a[j];")},
         2000,
         3000,
         "array v: the shader's temporary arrays take 6000 registers; a shader holds at most 4096"},
    };
    for (const Case& c : cases)
    {
        const CompiledShader compiled = ShaderTest::Compile(c.shader.source, c.shader.stage);
        ASSERT_FALSE(compiled.spirv.empty()) << c.shader.what;
        const CompiledShader beyond = WithConstant(compiled, c.from, c.to);

        EXPECT_EQ(ShaderLimits::Check(beyond.spirv), std::optional<std::string>(c.expected)) << c.shader.what;
        HlslReflection reflection;
        std::string error;
        EXPECT_FALSE(ShaderReflector::Reflect(beyond, &reflection, &error, true)) << c.shader.what;
        EXPECT_EQ(error, c.expected);
        const GlslResult glsl = GlslTranslator::Translate(beyond);
        EXPECT_FALSE(glsl.ok) << c.shader.what;
        EXPECT_EQ(glsl.error, c.expected);
        // The reader refuses what is beyond, not the container's form: the shader as compiled still reads.
        EXPECT_TRUE(ShaderReflector::Reflect(compiled, &reflection, &error, true)) << error;
    }
}

}  // namespace
}  // namespace Kiv::GpuShader
