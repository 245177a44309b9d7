// What a Direct3D 11 device cannot run is refused by the compile, naming the source, the member, array,
// table or resource, the count and the limit, and again by every reader of a container made elsewhere:
// constant buffers, push-constant blocks and tbuffers over 4096 16-byte constants, temporary arrays over
// 4096 registers, tables read at a variable index over the immediate constant buffer's 4096, groupshared
// memory over 32 KiB, a pixel shader's inputs over 32 registers, and resources beyond a stage's slots
// (b0-b13, t0-t127, s0-s15, u0-u7). What stays within them compiles, counted as Direct3D's compiler counts
// it: every array the source declares once, whatever copies the front end makes, unless a function writes
// the copy it was handed by value. What that compiler refuses besides is refused here and by every reader:
// two resources the code reads in one register, a pixel shader's unordered-access view among its render
// targets; and resources declared without a register take the slots it gives them.
#include "platform/gpu/shader/ShaderLimits.h"

#include <gtest/gtest.h>
#include <spirv-tools/libspirv.hpp>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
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
        // A register past 16 bits, however it is written: Direct3D's compiler names it as past its class's
        // slots. The front end keeps 16 bits of the number, and would bind t65536 at t0, t65537 on t1 (where
        // another texture is) and t65535 as though no register were given.
        {{"a texture at t65536",
          PixelShader("Texture2D t : register(t65536);", "return t.Load(int3(i, j, 0));")},
         "texture t: it takes slot t65536; a shader stage has 128 shader-resource slots (t0 to t127)"},
        {{"a texture at t65537 beside one at t1",
          PixelShader("Texture2D u : register(t1); Texture2D t : register(t65537);",
                      "return u.Load(int3(i, j, 0)) + t.Load(int3(j, i, 0));")},
         "texture t: it takes slot t65537; a shader stage has 128 shader-resource slots (t0 to t127)"},
        {{"a texture at t65535",
          PixelShader("Texture2D t : register(t65535);", "return t.Load(int3(i, j, 0));")},
         "texture t: it takes slot t65535; a shader stage has 128 shader-resource slots (t0 to t127)"},
        {{"a texture at t65536 the code does not read",
          PixelShader("Texture2D Unread : register(t65536);", "return p;")},
         "texture Unread: it takes slot t65536; a shader stage has 128 shader-resource slots (t0 to t127)"},
        {{"a texture array with a profile and an element offset past t65535",
          PixelShader("Texture2D t[2] : register(ps_5_0, t65530[6]);", "return t[i].Load(int3(i, j, 0));")},
         "texture t: it takes slot t65536; a shader stage has 128 shader-resource slots (t0 to t127)"},
        {{"a tbuffer at T65536 in space 0",
          PixelShader("tbuffer T : register(T65536, space0) { float4 e; }", "return e;")},
         "tbuffer T: it takes slot t65536; a shader stage has 128 shader-resource slots (t0 to t127)"},
        {{"a structured buffer past 64 bits",
          PixelShader("StructuredBuffer<float4> In : register(t0000123456789012345678901234567890);",
                      "return In[i];")},
         "buffer In: it takes slot t123456789012345678901234567890; a shader stage has 128 shader-resource "
         "slots (t0 to t127)"},
        {{"a sampler at s70000", PixelShader("Texture2D t : register(t0); SamplerState s : register(s70000);",
                                             "return t.Sample(s, p.xy);")},
         "sampler s: it takes slot s70000; a shader stage has 16 sampler slots (s0 to s15)"},
        {{"a constant buffer at b65536",
          PixelShader("cbuffer B : register(b65536) { float4 x; }", "return x;")},
         "cbuffer B: it takes slot b65536; a shader stage has 14 constant-buffer slots (b0 to b13)"},
        // A constant placed past its buffer's 4096 constants: the front end multiplies the place by 16 in 32
        // bits, so c268435456 lands on c0 and c268435457 on c1, over what the source put there.
        {{"a constant packed at c4096",
          PixelShader("cbuffer B : register(b0) { float4 a : packoffset(c0); float4 b : packoffset(c4096); }",
                      "return a + b;")},
         "constant b: it is placed at c4096; a constant buffer holds at most 4096 16-byte constants (c0 to "
         "c4095)"},
        {{"a constant packed at c268435456.y",
          PixelShader(
              "cbuffer B : register(b0) { float4 a : packoffset(c0); float b : packoffset(c268435456.y); }",
              "return a + b;")},
         "constant b: it is placed at c268435456; a constant buffer holds at most 4096 16-byte constants (c0 "
         "to "
         "c4095)"},
        {{"a loose constant at c268435457",
          PixelShader("float4 a : register(c0); float4 b : register(c268435457);", "return a + b;")},
         "constant b: it is placed at c268435457; a constant buffer holds at most 4096 16-byte constants (c0 "
         "to "
         "c4095)"},
        {{"a RW buffer at u65536 in a declarator list",
          ComputeShader("RWBuffer<float4> Near : register(u1), Far : register(u65536);",
                        "Near[i] = 1; Far[j] = 2; Output[i] = 3;"),
          HlslStage::Compute},
         "buffer Far: it takes slot u65536; a shader stage has 8 unordered-access slots (u0 to u7)"},
        {{"a RW texture of a typedef'd type at u65536",
          ComputeShader("typedef RWTexture2D<float4> Image; Image Far : register(u65536);",
                        "Far[int2(i, j)] = 2; Output[i] = 3;"),
          HlslStage::Compute},
         "texture Far: it takes slot u65536; a shader stage has 8 unordered-access slots (u0 to u7)"},
        // Direct3D's compiler refuses two resources the code reads in one register (overlapping register
        // semantics), whatever their kinds within one class of slot.
        {{"two samplers at s3",
          PixelShader(
              "Texture2D t : register(t0); SamplerState a : register(s3); SamplerState b : register(s3);",
              "return t.Sample(a, p.xy) + t.Sample(b, p.yx);")},
         "sampler b (slot s3) and sampler a (slot s3) both take slot s3; a slot holds one resource"},
        {{"a texture among a texture array's slots",
          PixelShader("Texture2D tx[2] : register(t0); Texture2D b : register(t1);",
                      "return tx[1].Load(int3(i, j, 0)) + b.Load(int3(j, i, 0));")},
         "texture b (slot t1) and texture tx (slots t0 to t1) both take slot t1; a slot holds one resource"},
        {{"a RW texture among a RW texture array's slots",
          "RWTexture2D<float4> U[2] : register(u0); RWTexture2D<float4> Single : register(u1);\n"
          "[numthreads(8, 8, 1)] void main(uint3 id : SV_DispatchThreadID) { U[id.x & 1][id.xy] = 1; "
          "Single[id.xy] = 2; }",
          HlslStage::Compute},
         "texture Single (slot u1) and texture U (slots u0 to u1) both take slot u1; a slot holds one "
         "resource"},
        {{"a sampler among a sampler array's slots",
          PixelShader("Texture2D t : register(t0); SamplerState s[2] : register(s0); SamplerState b : "
                      "register(s1);",
                      "return t.Sample(s[0], p.xy) + t.Sample(s[1], p.yx) + t.Sample(b, p.xy);")},
         "sampler b (slot s1) and sampler s (slots s0 to s1) both take slot s1; a slot holds one resource"},
        {{"two constant buffers at b2",
          PixelShader("cbuffer A : register(b2) { float4 a; } cbuffer B : register(b2) { float4 b; }",
                      "return a + b;")},
         "cbuffer B (slot b2) and cbuffer A (slot b2) both take slot b2; a slot holds one resource"},
        {{"a texture and a tbuffer at t5",
          PixelShader("tbuffer T : register(t5) { float4 e; } Texture2D x : register(t5);",
                      "return e + x.Load(int3(i, j, 0));")},
         "texture x (slot t5) and tbuffer T (slot t5) both take slot t5; a slot holds one resource"},
        // A pixel shader's unordered-access views share the output merger's slots with its render targets,
        // after them: Direct3D's compiler refuses one bound below them.
        {{"a pixel shader's RW texture at u0 beside its render target",
          PixelShader("RWTexture2D<float4> U : register(u0);", "U[int2(i, j)] = p; return p;")},
         "texture U: it takes slot u0, among the pixel shader's 1 render target; a pixel shader's "
         "unordered-access views share the output slots and start after its render targets, at u1"},
        {{"a pixel shader's RW buffer among its three render targets",
          "struct Out { float4 a : SV_Target0; float4 b : SV_Target1; float4 c : SV_Target2; };\n"
          "RWStructuredBuffer<float4> Log : register(u2);\n"
          "Out main(float4 p : SV_Position) { Log[(int)p.x] = p; Out o; o.a = p; o.b = p.yxzw; o.c = p.zyxw; "
          "return o; }"},
         "buffer Log: it takes slot u2, among the pixel shader's 3 render targets; a pixel shader's "
         "unordered-access views share the output slots and start after its render targets, at u3"},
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
        {"a constant packed at the buffer's last place",
         PixelShader("cbuffer B : register(b0) { float4 a : packoffset(c0); float4 b : packoffset(c4095); }",
                     "return a + b;")},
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
                     "return Textures[0].Load(int3(i, j, 0)) + Textures[125].Load(int3(j, i, 0)) + e + "
                     "Last[j];")},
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
        // Direct3D's compiler binds only what the code reads: resources declared in one register, of which
        // the code reads one (as shared includes declare them), compile.
        {"two samplers at one register, one of them read",
         PixelShader(
             "Texture2D t : register(t0); SamplerState a : register(s3); SamplerState b : register(s3);",
             "return t.Sample(a, p.xy);")},
        {"a texture in a texture array's slots, unread",
         PixelShader("Texture2D tx[2] : register(t0); Texture2D b : register(t1);",
                     "return tx[0].Load(int3(i, j, 0)) + tx[1].Load(int3(j, i, 0));")},
        // One texture read with a comparison sampler and without takes one slot.
        {"a texture read with and without a comparison sampler",
         PixelShader("Texture2D t : register(t3); SamplerState s : register(s0); SamplerComparisonState c : "
                     "register(s1);",
                     "return t.Sample(s, p.xy) + t.SampleCmp(c, p.xy, 0.5);")},
        {"a pixel shader's RW texture after its render target",
         PixelShader("RWTexture2D<float4> U : register(u1);", "U[int2(i, j)] = p; return p;")},
        {"a pixel shader without render targets writing u0",
         "RWTexture2D<float4> U : register(u0); void main(float4 p : SV_Position) { U[int2(p.xy)] = p; }"},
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

// Direct3D's compiler gives each resource declared without a register, in the order declared, the lowest
// free slot of its class (a run of them for an array) past those the source gives; the loose constants'
// buffer first; a pixel shader's unordered-access views after its render targets; nothing to what the code
// does not read. The front end gave them all register 0, one GL binding for several buffers or textures.
TEST(ShaderLimits, ResourcesWithoutARegisterTakeTheSlotsDirect3DGivesThem)
{
    const std::string source =
        "cbuffer First { float4 a; };\n"
        "cbuffer Fixed : register(b0) { float4 f; };\n"
        "float4 Loose;\n"
        "cbuffer Unread { float4 u; };\n"
        "cbuffer Second { float4 b; };\n"
        "Texture2D Explicit : register(t0);\n"
        "Texture2D UnreadTexture;\n"
        "Texture2D Pair[2];\n"
        "Texture2D Single;\n"
        "Texture2D Far : register(t3);\n"
        "Texture2D Last;\n"
        "SamplerState Point : register(s1);\n"
        "SamplerState Linear;\n"
        "SamplerComparisonState Shadow;\n"
        "RWTexture2D<float4> Output;\n"
        "float4 main(float4 p : SV_Position) : SV_Target\n"
        "{\n"
        "    int i = (int)p.x;\n"
        "    Output[int2(i, i)] = p;\n"
        "    return a + f + Loose + b + Explicit.Sample(Point, p.xy) + Pair[1].Sample(Linear, p.xy) +\n"
        "           Single.SampleCmp(Shadow, p.xy, 0.5) + Single.Sample(Linear, p.yx) + Far.Load(int3(i, i, "
        "0)) +\n"
        "           Last.Load(int3(i, 0, 0));\n"
        "}\n";
    const CompiledShader shader = ShaderTest::Compile(source, HlslStage::Pixel);
    ASSERT_FALSE(shader.spirv.empty());
    EXPECT_EQ(ShaderLimits::Check(shader.spirv), std::nullopt);
    HlslReflection reflection;
    std::string error;
    ASSERT_TRUE(ShaderReflector::Reflect(shader, &reflection, &error)) << error;

    std::vector<std::pair<std::string, uint32_t>> buffers;
    for (const ReflectedConstantBuffer& buffer : reflection.constantBuffers)
    {
        buffers.emplace_back(buffer.name, buffer.bindPoint);
    }
    std::sort(buffers.begin(), buffers.end(),
              [](const auto& x, const auto& y) { return x.second < y.second; });
    const std::vector<std::pair<std::string, uint32_t>> expectedBuffers = {
        {"Fixed", 0}, {"$Global", 1}, {"First", 2}, {"Second", 3}};
    EXPECT_EQ(buffers, expectedBuffers);

    // Pair needs two slots together: t1 and t2. Single, read with a comparison sampler and without, is two
    // variables of the code: both at its one register.
    std::map<std::string, std::set<uint32_t>> textures;
    for (const ReflectedTexture& texture : reflection.textures)
    {
        textures[texture.name].insert(texture.bindPoint);
    }
    const std::map<std::string, std::set<uint32_t>> expectedTextures = {
        {"Explicit", {0}}, {"Pair", {1}}, {"Far", {3}}, {"Single", {4}}, {"Last", {5}}};
    EXPECT_EQ(textures, expectedTextures);

    std::vector<std::pair<std::string, uint32_t>> samplers;
    for (const ReflectedSampler& sampler : reflection.samplers)
    {
        samplers.emplace_back(sampler.name, sampler.bindPoint);
    }
    const std::vector<std::pair<std::string, uint32_t>> expectedSamplers = {
        {"Linear", 0}, {"Point", 1}, {"Shadow", 2}};
    EXPECT_EQ(samplers, expectedSamplers);

    // The GL program binds each at its own register: one uniform block and one image unit each.
    const GlslResult glsl = GlslTranslator::Translate(shader);
    ASSERT_TRUE(glsl.ok) << glsl.error;
    std::vector<uint32_t> blocks;
    for (const UniformBlockBinding& block : glsl.bindings.uniformBlocks)
    {
        blocks.push_back(block.reg);
    }
    EXPECT_EQ(blocks, (std::vector<uint32_t>{0, 1, 2, 3}));
    // Pair[1], read through Linear: the texture at Pair's second slot with the sampler at s0.
    std::set<std::pair<uint32_t, uint32_t>> pairs;
    for (const TextureUnitBinding& texture : glsl.bindings.textures)
    {
        pairs.emplace(texture.textureReg, texture.samplerReg);
    }
    EXPECT_EQ(pairs.count({2u, 0u}), 1u);
    EXPECT_EQ(pairs.count({1u, 0u}), 0u);
    ASSERT_EQ(glsl.bindings.images.size(), 1u);
    EXPECT_EQ(glsl.bindings.images[0].uniformName, "Output");
    EXPECT_EQ(glsl.bindings.images[0].reg, 1u);  // after the one render target
}

// The last slot of each class is a register the source may give, as Direct3D's compiler takes it, and so is
// any number the front end holds (within 16 bits) for a resource the code does not read; the refusal of
// registers past 16 bits stops short of them. Each is reflected, and bound in GL, at its own register.
TEST(ShaderLimits, TheLastSlotOfEachClassIsReflectedAtItsRegister)
{
    const std::string source =
        "cbuffer Last : register(b13) { float4 c; };\n"
        "Texture2D Below : register(t126);\n"
        "Texture2D Top : register(t127);\n"
        "Texture2D Unread : register(t65534);\n"
        "SamplerState Sampler : register(S15);\n"
        "RWTexture2D<float4> Output : register(ps_5_0, u7, space0);\n"
        "float4 main(float4 p : SV_Position) : SV_Target\n"
        "{\n"
        "    int i = (int)p.x;\n"
        "    Output[int2(i, i)] = p;\n"
        "    return c + Below.Sample(Sampler, p.xy) + Top.Load(int3(i, i, 0));\n"
        "}\n";
    const CompiledShader shader = ShaderTest::Compile(source, HlslStage::Pixel);
    ASSERT_FALSE(shader.spirv.empty());
    EXPECT_EQ(ShaderLimits::Check(shader.spirv), std::nullopt);
    HlslReflection reflection;
    std::string error;
    ASSERT_TRUE(ShaderReflector::Reflect(shader, &reflection, &error)) << error;
    ASSERT_EQ(reflection.constantBuffers.size(), 1u);
    EXPECT_EQ(reflection.constantBuffers[0].name, "Last");
    EXPECT_EQ(reflection.constantBuffers[0].bindPoint, 13u);
    std::map<std::string, uint32_t> textures;
    for (const ReflectedTexture& texture : reflection.textures)
    {
        textures[texture.name] = texture.bindPoint;
    }
    EXPECT_EQ(textures, (std::map<std::string, uint32_t>{{"Below", 126}, {"Top", 127}}));
    ASSERT_EQ(reflection.samplers.size(), 1u);
    EXPECT_EQ(reflection.samplers[0].bindPoint, 15u);

    const GlslResult glsl = GlslTranslator::Translate(shader);
    ASSERT_TRUE(glsl.ok) << glsl.error;
    ASSERT_EQ(glsl.bindings.uniformBlocks.size(), 1u);
    EXPECT_EQ(glsl.bindings.uniformBlocks[0].reg, 13u);
    std::map<uint32_t, uint32_t> samplerOfTexture;
    for (const TextureUnitBinding& texture : glsl.bindings.textures)
    {
        samplerOfTexture[texture.textureReg] = texture.samplerReg;
    }
    EXPECT_EQ(samplerOfTexture, (std::map<uint32_t, uint32_t>{{126, 15}, {127, NoSamplerRegister}}));
    ASSERT_EQ(glsl.bindings.images.size(), 1u);
    EXPECT_EQ(glsl.bindings.images[0].reg, 7u);
}

// The code with the one binding of register `from` moved to `to`: a container as the build would not make
// it, with two resources in one slot.
CompiledShader WithBinding(CompiledShader shader, uint32_t from, uint32_t to)
{
    constexpr uint32_t OpDecorate = 71;
    constexpr uint32_t DecorationBinding = 33;
    int moved = 0;
    std::vector<uint32_t>& words = shader.spirv;
    for (size_t pos = 5; pos < words.size() && (words[pos] >> 16) != 0; pos += words[pos] >> 16)
    {
        if ((words[pos] & 0xFFFF) == OpDecorate && (words[pos] >> 16) == 4 &&
            words[pos + 2] == DecorationBinding && words[pos + 3] == from)
        {
            words[pos + 3] = to;
            ++moved;
        }
    }
    EXPECT_EQ(moved, 1) << "the source's register " << from;
    return shader;
}

TEST(ShaderLimits, ContainersWithTwoResourcesInOneSlotAreRefusedByEveryReader)
{
    struct Case
    {
        Shader shader;
        uint32_t from;
        uint32_t to;
        const char* expected;
    };
    const Case cases[] = {
        {{"textures", PixelShader("Texture2D a : register(t1); Texture2D b : register(t5);",
                                  "return a.Load(int3(i, j, 0)) + b.Load(int3(j, i, 0));")},
         5,
         1,
         "texture b (slot t1) and texture a (slot t1) both take slot t1; a slot holds one resource"},
        {{"a sampler into a sampler array",
          PixelShader("Texture2D t : register(t0); SamplerState s[2] : register(s3); SamplerState b : "
                      "register(s9);",
                      "return t.Sample(s[0], p.xy) + t.Sample(s[1], p.yx) + t.Sample(b, p.xy);")},
         9,
         4,
         "sampler b (slot s4) and sampler s (slots s3 to s4) both take slot s4; a slot holds one resource"},
        {{"constant buffers",
          PixelShader("cbuffer A : register(b2) { float4 a; } cbuffer B : register(b6) { float4 b; }",
                      "return a + b;")},
         6,
         2,
         "cbuffer B (slot b2) and cbuffer A (slot b2) both take slot b2; a slot holds one resource"},
        {{"a pixel shader's RW texture",
          PixelShader("RWTexture2D<float4> U : register(u3);", "U[int2(i, j)] = p; return p;")},
         3,
         0,
         "texture U: it takes slot u0, among the pixel shader's 1 render target; a pixel shader's "
         "unordered-access views share the output slots and start after its render targets, at u1"},
    };
    for (const Case& c : cases)
    {
        const CompiledShader compiled = ShaderTest::Compile(c.shader.source, c.shader.stage);
        ASSERT_FALSE(compiled.spirv.empty()) << c.shader.what;
        const CompiledShader moved = WithBinding(compiled, c.from, c.to);

        EXPECT_EQ(ShaderLimits::Check(moved.spirv), std::optional<std::string>(c.expected)) << c.shader.what;
        HlslReflection reflection;
        std::string error;
        EXPECT_FALSE(ShaderReflector::Reflect(moved, &reflection, &error, true)) << c.shader.what;
        EXPECT_EQ(error, c.expected);
        const GlslResult glsl = GlslTranslator::Translate(moved);
        EXPECT_FALSE(glsl.ok) << c.shader.what;
        EXPECT_EQ(glsl.error, c.expected);
        EXPECT_TRUE(ShaderReflector::Reflect(compiled, &reflection, &error, true)) << error;
    }
}

// SPIR-V assembly as text into the module's words.
std::vector<uint32_t> Assemble(const std::string& text)
{
    spvtools::SpirvTools tools(SPV_ENV_UNIVERSAL_1_0);
    std::vector<uint32_t> words;
    EXPECT_TRUE(tools.Assemble(text, &words)) << text;
    return words;
}

// Containers as the tool made them before the source check knew a typedef: the front end compiled an array
// of append buffers, and a struct holding one, into an empty main, every append lost. Every reader refuses
// such code, as the compile now refuses its source.
TEST(ShaderLimits, CodeHoldingStructuredBuffersInArraysOrStructsIsRefusedByEveryReader)
{
    const std::string head =
        "OpCapability Shader\nOpMemoryModel Logical GLSL450\nOpEntryPoint GLCompute %main \"main\"\n"
        "OpExecutionMode %main LocalSize 1 1 1\nOpName %main \"main\"\n";
    const std::string body =
        "%void = OpTypeVoid\n%fn = OpTypeFunction %void\n%float = OpTypeFloat 32\n"
        "%v4float = OpTypeVector %float 4\n%rt = OpTypeRuntimeArray %v4float\n%uint = OpTypeInt 32 0\n"
        "%uint_2 = OpConstant %uint 2\n";
    const std::string main = "%main = OpFunction %void None %fn\n%entry = OpLabel\nOpReturn\nOpFunctionEnd\n";
    struct Case
    {
        const char* what;
        std::string assembly;
        const char* expected;
    };
    const Case cases[] = {
        // typedef AppendStructuredBuffer<float4> AB; AB Queues[2] : register(u0);
        {"an array of append buffers",
         head +
             "OpName %Queues \"Queues\"\nOpName %Queues_0 \"Queues\"\nOpDecorate %rt ArrayStride 16\n"
             "OpMemberDecorate %Queues 0 Offset 0\nOpDecorate %Queues BufferBlock\n"
             "OpDecorate %Queues_0 DescriptorSet 0\nOpDecorate %Queues_0 Binding 0\n" +
             body +
             "%Queues = OpTypeStruct %rt\n%arr = OpTypeArray %Queues %uint_2\n"
             "%ptr = OpTypePointer Uniform %arr\n%Queues_0 = OpVariable %ptr Uniform\n" +
             main,
         "buffer Queues: an array of structured or byte-address buffers cannot be compiled here; declare "
         "each "
         "buffer on its own, at a register of its own"},
        // struct Queue { AppendStructuredBuffer<float4> Items; }; Queue Queues[2];
        {"a struct holding an append buffer",
         head +
             "OpName %buffer \"\"\nOpName %Queue \"Queue\"\nOpMemberName %Queue 0 \"Items\"\n"
             "OpName %Global \"$Global\"\nOpMemberName %Global 0 \"Queues\"\n"
             "OpDecorate %rt ArrayStride 16\nOpMemberDecorate %buffer 0 Offset 0\nOpDecorate %buffer "
             "BufferBlock\nOpMemberDecorate %Queue 0 Offset 0\nOpDecorate %arr ArrayStride 16\n"
             "OpMemberDecorate %Global 0 Offset 0\nOpDecorate %Global Block\n"
             "OpDecorate %globals DescriptorSet 0\nOpDecorate %globals Binding 0\n" +
             body +
             "%buffer = OpTypeStruct %rt\n%Queue = OpTypeStruct %buffer\n%arr = OpTypeArray %Queue %uint_2\n"
             "%Global = OpTypeStruct %arr\n%ptr = OpTypePointer Uniform %Global\n"
             "%globals = OpVariable %ptr Uniform\n" +
             main,
         "buffer Queue.Items: a structured or byte-address buffer in a struct cannot be compiled here; "
         "declare "
         "each buffer on its own, outside any struct"},
    };
    for (const Case& c : cases)
    {
        CompiledShader shader;
        shader.stage = HlslStage::Compute;
        shader.spirv = Assemble(c.assembly);
        ASSERT_FALSE(shader.spirv.empty()) << c.what;
        EXPECT_EQ(ShaderLimits::Check(shader.spirv), std::optional<std::string>(c.expected)) << c.what;
        HlslReflection reflection;
        std::string error;
        EXPECT_FALSE(ShaderReflector::Reflect(shader, &reflection, &error, true)) << c.what;
        EXPECT_EQ(error, c.expected) << c.what;
        const GlslResult glsl = GlslTranslator::Translate(shader);
        EXPECT_FALSE(glsl.ok) << c.what;
        EXPECT_EQ(glsl.error, c.expected) << c.what;
    }
}

}  // namespace
}  // namespace Kiv::GpuShader
