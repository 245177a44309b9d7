// Draws the generated GLSL of the engine's layer test shaders (compiled at build time into .cso files)
// on llvmpipe, binding every resource by the register table the translator returned, and reads the
// results back: each register must reach the shader variable declared at it, in every stage.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <numeric>

#include "EglContext.h"
#include "TestShaders.h"
#include "platform/gpu/shader/CompiledShader.h"
#include "platform/gpu/shader/GlslTranslator.h"

namespace Kiv::GpuShader
{
namespace
{

using ShaderTest::EglContext;

constexpr int Size = 32;
constexpr float Clear = -1.0f;
using Color = std::array<float, 4>;

std::string BinDir()
{
    const char* dir = std::getenv("KIV_BIN_DIR");
    return dir ? dir : ".";
}

GlslResult LoadStage(const std::string& name)
{
    const std::string path = BinDir() + "/Assets/Shaders/" + name + ".cso";
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.good()) << path << " (built by kiv_compile_shaders)";
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string error;
    const auto shader = CompiledShader::Parse(bytes.data(), bytes.size(), &error);
    EXPECT_TRUE(shader) << path << ": " << error;
    if (!shader)
    {
        return {};
    }
    GlslResult result = GlslTranslator::Translate(*shader);
    EXPECT_TRUE(result.ok) << name << ": " << result.error;
    return result;
}

// The texel every single-texel texture register holds: distinct per register.
Color RegisterColor(uint32_t reg)
{
    return {static_cast<float>(reg) / 128.0f, 0.25f, 0.5f, 1.0f};
}

// Constant-buffer sizes of the shared include, by register.
constexpr uint32_t BufferSizes[15] = {512, 144, 8192, 128, 1040, 16, 16, 16, 16, 528, 32, 16, 112, 656, 16};

// GL objects standing at the Direct3D registers: textures t#, samplers s#, buffers b#. Buffer b# is
// filled with -(# + 1) everywhere except the fields a test sets, so a buffer bound at the wrong
// register shows up as a negative value.
class Registers
{
public:
    Registers()
    {
        for (uint32_t reg : {8u, 67u, 91u, 100u})
        {
            textures_[reg] = MakeTexture(1, 1, {RegisterColor(reg)});
        }
        textures_[2] = MakeTexture(2, 1, {Color{0.1f, 0.2f, 0.3f, 0.4f}, Color{0.6f, 0.7f, 0.8f, 0.9f}});
        textures_[1] = MakeTexture(2, 2,
                                   {Color{0.10f, 0.20f, 0, 1}, Color{0.35f, 0.20f, 0, 1},
                                    Color{0.10f, 0.45f, 0, 1}, Color{0.35f, 0.45f, 0, 1}});
        const struct
        {
            uint32_t reg;
            GLint filter;
            GLint wrap;
        } samplers[] = {{0, GL_LINEAR, GL_REPEAT},        {1, GL_LINEAR, GL_CLAMP_TO_BORDER},
                        {2, GL_LINEAR, GL_CLAMP_TO_EDGE}, {3, GL_NEAREST, GL_CLAMP_TO_EDGE},
                        {4, GL_NEAREST, GL_REPEAT},       {15, GL_NEAREST, GL_REPEAT}};
        for (const auto& s : samplers)
        {
            GLuint sampler = 0;
            glCreateSamplers(1, &sampler);
            glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, s.filter);
            glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, s.filter);
            for (GLenum axis : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
            {
                glSamplerParameteri(sampler, axis, s.wrap);
            }
            samplers_[s.reg] = sampler;
        }
        for (uint32_t reg = 0; reg < 15; ++reg)
        {
            std::vector<float> fill(BufferSizes[reg] / 4, -static_cast<float>(reg + 1));
            glCreateBuffers(1, &buffers_[reg]);
            glNamedBufferStorage(buffers_[reg], BufferSizes[reg], fill.data(), GL_DYNAMIC_STORAGE_BIT);
        }
    }

    ~Registers()
    {
        for (auto& [reg, texture] : textures_)
        {
            glDeleteTextures(1, &texture);
        }
        for (auto& [reg, sampler] : samplers_)
        {
            glDeleteSamplers(1, &sampler);
        }
        glDeleteBuffers(15, buffers_);
    }

    void Set(uint32_t reg, uint32_t offset, std::initializer_list<float> values)
    {
        glNamedBufferSubData(buffers_[reg], offset, static_cast<GLsizeiptr>(values.size() * 4),
                             values.begin());
    }

    GLuint Texture(uint32_t reg) const { return textures_.count(reg) ? textures_.at(reg) : 0; }
    GLuint Sampler(uint32_t reg) const { return samplers_.count(reg) ? samplers_.at(reg) : 0; }
    GLuint Buffer(uint32_t reg) const { return reg < 15 ? buffers_[reg] : 0; }

private:
    static GLuint MakeTexture(int width, int height, const std::vector<Color>& texels)
    {
        GLuint texture = 0;
        glCreateTextures(GL_TEXTURE_2D, 1, &texture);
        glTextureStorage2D(texture, 1, GL_RGBA32F, width, height);
        glTextureSubImage2D(texture, 0, 0, 0, width, height, GL_RGBA, GL_FLOAT, texels.data());
        return texture;
    }

    std::map<uint32_t, GLuint> textures_;
    std::map<uint32_t, GLuint> samplers_;
    GLuint buffers_[15] = {};
};

// One stage as the GPU layer binds it: its texture units and uniform blocks moved into a range of
// its own, so that the same register in two stages can hold two resources.
class StageProgram
{
public:
    StageProgram(GLenum type, GlslResult glsl, uint32_t unitBase, uint32_t blockBase)
        : glsl_(std::move(glsl)), unitBase_(unitBase), blockBase_(blockBase)
    {
        const char* source = glsl_.glsl.c_str();
        program_ = glCreateShaderProgramv(type, 1, &source);
        GLint linked = 0;
        glGetProgramiv(program_, GL_LINK_STATUS, &linked);
        if (!linked)
        {
            char log[4096] = {};
            glGetProgramInfoLog(program_, sizeof(log), nullptr, log);
            ADD_FAILURE() << log << "\n" << glsl_.glsl;
            return;
        }
        for (const TextureUnitBinding& texture : glsl_.bindings.textures)
        {
            const GLint location = glGetUniformLocation(program_, texture.uniformName.c_str());
            EXPECT_GE(location, 0) << texture.uniformName;
            GLint declaredUnit = -1;
            glGetUniformiv(program_, location, &declaredUnit);
            EXPECT_EQ(declaredUnit, static_cast<GLint>(texture.unit)) << texture.uniformName;
            glProgramUniform1i(program_, location, static_cast<GLint>(unitBase_ + texture.unit));
        }
        for (const UniformBlockBinding& block : glsl_.bindings.uniformBlocks)
        {
            const GLuint index = glGetUniformBlockIndex(program_, block.blockName.c_str());
            EXPECT_NE(index, GL_INVALID_INDEX) << block.blockName;
            if (index == GL_INVALID_INDEX)
            {
                continue;
            }
            GLint declaredBinding = -1;
            glGetActiveUniformBlockiv(program_, index, GL_UNIFORM_BLOCK_BINDING, &declaredBinding);
            EXPECT_EQ(declaredBinding, static_cast<GLint>(block.reg)) << block.blockName;
            glUniformBlockBinding(program_, index, blockBase_ + block.reg);
        }
    }
    ~StageProgram() { glDeleteProgram(program_); }

    void Bind(const Registers& registers) const
    {
        for (const TextureUnitBinding& texture : glsl_.bindings.textures)
        {
            glBindTextureUnit(unitBase_ + texture.unit, registers.Texture(texture.textureReg));
            glBindSampler(unitBase_ + texture.unit, texture.samplerReg == NoSamplerRegister
                                                        ? 0
                                                        : registers.Sampler(texture.samplerReg));
        }
        for (const UniformBlockBinding& block : glsl_.bindings.uniformBlocks)
        {
            glBindBufferBase(GL_UNIFORM_BUFFER, blockBase_ + block.reg, registers.Buffer(block.reg));
        }
    }

    GLuint Program() const { return program_; }
    const GlslResult& Glsl() const { return glsl_; }

private:
    GlslResult glsl_;
    uint32_t unitBase_;
    uint32_t blockBase_;
    GLuint program_ = 0;
};

class ShaderDraw : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().Ok()) << Context().Error();
        registers_ = std::make_unique<Registers>();
        // b1: World as rows of a row-vector matrix (scale 0.5, then move by (0.5, 0.25)).
        registers_->Set(1, 0, {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.25f, 0, 1});
        registers_->Set(1, 140, {0.31f});         // ObjectParameter
        registers_->Set(11, 0, {0.41f, 0.42f});   // Health, Mana
        registers_->Set(12, 68, {0.12f});         // BakedLightColor.g
        registers_->Set(7, 0, {0.5f});            // TotalTime
        registers_->Set(7, 8, {0.08f, 0.07f});    // EffectValueB, EffectValueA
        registers_->Set(10, 8, {0.10f});          // TintColor.b
        registers_->Set(4, 140, {0.04f});         // Lights[1].Intensity
        registers_->Set(13, 640, {3.0f, 0.13f});  // FogHeight, FogDensity
    }

    void TearDown() override { registers_.reset(); }

    // Draws the quad through the given stages into seven float targets and reads them back.
    std::vector<std::vector<float>> Draw(const StageProgram& vs, const StageProgram* gs,
                                         const StageProgram& ps)
    {
        constexpr int Targets = 7;
        GLuint targets[Targets] = {};
        glCreateTextures(GL_TEXTURE_2D, Targets, targets);
        GLuint framebuffer = 0;
        glCreateFramebuffers(1, &framebuffer);
        GLenum drawBuffers[Targets];
        for (int i = 0; i < Targets; ++i)
        {
            glTextureStorage2D(targets[i], 1, GL_RGBA32F, Size, Size);
            glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0 + i, targets[i], 0);
            drawBuffers[i] = GL_COLOR_ATTACHMENT0 + i;
        }
        glNamedFramebufferDrawBuffers(framebuffer, Targets, drawBuffers);
        EXPECT_EQ(glCheckNamedFramebufferStatus(framebuffer, GL_FRAMEBUFFER),
                  GLenum(GL_FRAMEBUFFER_COMPLETE));
        const float clear[4] = {Clear, Clear, Clear, Clear};
        for (int i = 0; i < Targets; ++i)
        {
            glClearNamedFramebufferfv(framebuffer, GL_COLOR, i, clear);
        }

        // Quad corners: POSITION float3, TEXCOORD0 float2.
        const float vertices[] = {-1, 1, 0, 0, 0, 1, 1, 0, 1, 0, -1, -1, 0, 0, 1, 1, -1, 0, 1, 1};
        GLuint vertexBuffer = 0;
        glCreateBuffers(1, &vertexBuffer);
        glNamedBufferStorage(vertexBuffer, sizeof(vertices), vertices, 0);
        GLuint vertexArray = 0;
        glCreateVertexArrays(1, &vertexArray);
        glVertexArrayVertexBuffer(vertexArray, 0, vertexBuffer, 0, 5 * sizeof(float));
        for (const VertexInputBinding& input : vs.Glsl().bindings.inputs)
        {
            const bool position = input.semanticName == "POSITION";
            EXPECT_TRUE(position || input.semanticName == "TEXCOORD") << input.semanticName;
            glEnableVertexArrayAttrib(vertexArray, input.location);
            glVertexArrayAttribFormat(vertexArray, input.location, position ? 3 : 2, GL_FLOAT, GL_FALSE,
                                      position ? 0 : 3 * sizeof(float));
            glVertexArrayAttribBinding(vertexArray, input.location, 0);
        }

        GLuint pipeline = 0;
        glCreateProgramPipelines(1, &pipeline);
        glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, vs.Program());
        glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, ps.Program());
        if (gs)
        {
            glUseProgramStages(pipeline, GL_GEOMETRY_SHADER_BIT, gs->Program());
        }
        vs.Bind(*registers_);
        ps.Bind(*registers_);
        if (gs)
        {
            gs->Bind(*registers_);
        }
        glBindProgramPipeline(pipeline);
        glValidateProgramPipeline(pipeline);
        GLint valid = 0;
        glGetProgramPipelineiv(pipeline, GL_VALIDATE_STATUS, &valid);
        if (!valid)
        {
            char log[4096] = {};
            glGetProgramPipelineInfoLog(pipeline, sizeof(log), nullptr, log);
            ADD_FAILURE() << "pipeline: " << log;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, Size, Size);
        glBindVertexArray(vertexArray);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

        std::vector<std::vector<float>> pixels(Targets, std::vector<float>(Size * Size * 4));
        for (int i = 0; i < Targets; ++i)
        {
            glGetTextureImage(targets[i], 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(pixels[i].size() * 4),
                              pixels[i].data());
        }
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindProgramPipeline(0);
        glDeleteProgramPipelines(1, &pipeline);
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteBuffers(1, &vertexBuffer);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(Targets, targets);
        return pixels;
    }

    static Color At(const std::vector<float>& image, int x, int y)
    {
        const float* p = &image[(static_cast<size_t>(y) * Size + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    static void ExpectColor(const Color& actual, const Color& expected, const char* what)
    {
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_NEAR(actual[c], expected[c], 1e-4f) << what << " channel " << c;
        }
    }

    // One context for every test: llvmpipe under the sanitizers spends more on a context than most tests
    // spend drawing. Each test makes its own objects and deletes them, which unbinds them, and binds all it
    // draws with.
    static EglContext& Context()
    {
        static EglContext context;
        return context;
    }

    std::unique_ptr<Registers> registers_;
};

// Texture units and uniform-block bindings of each stage live in a range of their own.
constexpr uint32_t VertexUnits = 0, PixelUnits = 32, GeometryUnits = 64;
constexpr uint32_t VertexBlocks = 0, PixelBlocks = 16, GeometryBlocks = 32;

TEST_F(ShaderDraw, EveryRegisterReachesItsVariableInVertexAndPixelStages)
{
    StageProgram vs(GL_VERTEX_SHADER, LoadStage("LayerTest_VS"), VertexUnits, VertexBlocks);
    StageProgram ps(GL_FRAGMENT_SHADER, LoadStage("LayerTest_PS"), PixelUnits, PixelBlocks);
    const auto pixels = Draw(vs, nullptr, ps);
    const int x = 24, y = 10;
    ExpectColor(At(pixels[0], x, y), {0.6f, 0.7f, 0.8f, 0.9f}, "t2 with s3 (point clamp): right texel");
    ExpectColor(At(pixels[1], x, y), {0.1f, 0.2f, 0.3f, 0.4f}, "t2 with s4 (point wrap): left texel");
    ExpectColor(At(pixels[2], x, y), RegisterColor(67), "t67 with s0");
    ExpectColor(At(pixels[3], x, y), RegisterColor(100), "t100 by Load");
    ExpectColor(At(pixels[4], x, y), {0.12f, 0.07f, 0.10f, 0.04f}, "b12, b7, b10, b4 in the pixel stage");
    ExpectColor(At(pixels[5], x, y), RegisterColor(8), "t8 with s2 in the vertex stage");
    ExpectColor(At(pixels[6], x, y), {0.31f, 0.41f, 0.42f, 1.0f}, "b1 and b11 in the vertex stage");
}

TEST_F(ShaderDraw, RowMajorMatricesMultiplyAsRowVectors)
{
    StageProgram vs(GL_VERTEX_SHADER, LoadStage("LayerTest_VS"), VertexUnits, VertexBlocks);
    StageProgram ps(GL_FRAGMENT_SHADER, LoadStage("LayerTest_PS"), PixelUnits, PixelBlocks);
    const auto pixels = Draw(vs, nullptr, ps);
    // mul(v, World) scales the [-1, 1] quad by 0.5 and moves it by (0.5, 0.25): x in [0, 1] and y in
    // [-0.25, 0.75], that is columns 16-31 and rows 4-19 with row 0 at the top.
    const auto& image = pixels[6];
    struct Probe
    {
        int x, y;
        bool covered;
    };
    const Probe probes[] = {{16, 4, true},  {31, 19, true},  {24, 12, true}, {15, 12, false},
                            {24, 3, false}, {24, 20, false}, {8, 12, false}, {31, 0, false}};
    for (const Probe& probe : probes)
    {
        const float value = At(image, probe.x, probe.y)[3];
        EXPECT_FLOAT_EQ(value, probe.covered ? 1.0f : Clear) << "pixel " << probe.x << ", " << probe.y;
    }
}

TEST_F(ShaderDraw, GeometryStageReadsItsOwnRegisters)
{
    StageProgram vs(GL_VERTEX_SHADER, LoadStage("LayerTest_VS"), VertexUnits, VertexBlocks);
    StageProgram gs(GL_GEOMETRY_SHADER, LoadStage("LayerTest_GS"), GeometryUnits, GeometryBlocks);
    StageProgram ps(GL_FRAGMENT_SHADER, LoadStage("LayerTest_PS"), PixelUnits, PixelBlocks);
    const auto pixels = Draw(vs, &gs, ps);
    const int x = 24, y = 10;
    ExpectColor(At(pixels[6], x, y), {0.13f, 91.0f / 128.0f, 0.08f, 1.0f},
                "b13, t91 and b7 in the geometry stage");
    ExpectColor(At(pixels[5], x, y), RegisterColor(8), "vertex-stage varying passed through");
    ExpectColor(At(pixels[0], x, y), {0.6f, 0.7f, 0.8f, 0.9f}, "pixel stage unchanged");
    EXPECT_FLOAT_EQ(At(pixels[6], 8, 12)[3], Clear) << "the geometry stage keeps the transform";
}

// Each sampler of a sampler array samples through the sampler at its own register: s[0] (s0) filters the
// two texels of t2 linearly, s[15] (s15) takes the nearest one and wraps. Any other sampler of the table
// gives another value at one of the two places read.
TEST_F(ShaderDraw, EachSamplerOfASamplerArraySamplesThroughItsOwnRegister)
{
    const char* source = R"(
Texture2D Pair : register(t2);
SamplerState s[16] : register(s0);
float4 main(float4 p : SV_Position) : SV_Target
{
    return float4(Pair.Sample(s[0], float2(0.625, 0.5)).r, Pair.Sample(s[15], float2(-0.125, 0.5)).r, 0, 1);
}
)";
    StageProgram vs(GL_VERTEX_SHADER, LoadStage("LayerTest_VS"), VertexUnits, VertexBlocks);
    StageProgram ps(GL_FRAGMENT_SHADER,
                    GlslTranslator::Translate(ShaderTest::Compile(source, HlslStage::Pixel)), PixelUnits,
                    PixelBlocks);
    ASSERT_TRUE(ps.Glsl().ok) << ps.Glsl().error;
    const auto pixels = Draw(vs, nullptr, ps);
    // u = 0.625 lies three quarters of the way from the left texel's centre (red 0.1) to the right one's
    // (0.6); u = -0.125 wraps to 0.875, in the right texel.
    ExpectColor(At(pixels[0], 24, 10), {0.1f * 0.25f + 0.6f * 0.75f, 0.6f, 0.0f, 1.0f},
                "s[0] at s0 (linear, wrap) and s[15] at s15 (point, wrap)");
}

// Direct3D's compiler takes a sampler array read in a loop of constant bounds, or by a function it is handed
// to, and unrolls it: each read goes through the sampler at its own register. Each of s0-s4 gives t2 another
// pair of values at u = -0.125 and u = 0.625: s0 linear and wrapping, s1 linear with a black border, s2
// linear clamped, s3 nearest clamped, s4 nearest and wrapping.
TEST_F(ShaderDraw, EachUnrolledReadOfASamplerArraySamplesThroughItsOwnRegister)
{
    struct Case
    {
        const char* what;
        const char* code;
        Color outside;  // the reads at u = -0.125, one by each sampler in turn
        Color inside;   // at u = 0.625
    };
    constexpr float Linear = 0.1f * 0.25f + 0.6f * 0.75f;  // three quarters of the way to the right texel
    const Case cases[] = {
        {"a loop over s[0] to s[3]",
         R"(
Targets main(float4 p : SV_Position)
{
    Targets targets;
    for (int i = 0; i < 4; ++i)
    {
        targets.outside[i] = Pair.Sample(s[i], float2(-0.125, 0.5)).r;
        targets.inside[i] = Pair.Sample(s[i], float2(0.625, 0.5)).r;
    }
    return targets;
})",
         {Linear, 0.1f * 0.25f, 0.1f, 0.1f},
         {Linear, Linear, Linear, 0.6f}},
        {"a function handed the array, reading s[1] to s[4] in a loop",
         R"(
Targets Read(SamplerState samplers[5], int first)
{
    Targets targets;
    [unroll] for (int i = first; i < first + 4; ++i)
    {
        targets.outside[i - first] = Pair.Sample(samplers[i], float2(-0.125, 0.5)).r;
        targets.inside[i - first] = Pair.Sample(samplers[i], float2(0.625, 0.5)).r;
    }
    return targets;
}
Targets main(float4 p : SV_Position)
{
    return Read(s, 1);
})",
         {0.1f * 0.25f, 0.1f, 0.1f, 0.6f},
         {Linear, Linear, 0.6f, 0.6f}},
    };
    StageProgram vs(GL_VERTEX_SHADER, LoadStage("LayerTest_VS"), VertexUnits, VertexBlocks);
    for (const Case& c : cases)
    {
        const std::string source = std::string(
                                       "Texture2D Pair : register(t2);\nSamplerState s[5] : register(s0);\n"
                                       "struct Targets\n{\n    float4 outside : SV_Target0;\n    float4 "
                                       "inside : SV_Target1;\n};\n") +
                                   c.code;
        StageProgram ps(GL_FRAGMENT_SHADER,
                        GlslTranslator::Translate(ShaderTest::Compile(source, HlslStage::Pixel)), PixelUnits,
                        PixelBlocks);
        ASSERT_TRUE(ps.Glsl().ok) << c.what << ": " << ps.Glsl().error;
        ASSERT_EQ(ps.Glsl().bindings.textures.size(), 4u) << c.what;
        const auto pixels = Draw(vs, nullptr, ps);
        ExpectColor(At(pixels[0], 24, 10), c.outside, c.what);
        ExpectColor(At(pixels[1], 24, 10), c.inside, c.what);
    }
}

// "Texture2D Pair[2] : register(t1)" holds t1 and t2 for Direct3D: Pair[0] reads t1's 2x2 texels, Pair[1]
// t2's two, each through the sampler it is read with (s3, nearest), also in a loop.
TEST_F(ShaderDraw, EachTextureOfATextureArrayIsReadAtItsOwnRegister)
{
    struct Case
    {
        const char* what;
        const char* code;
    };
    const Case cases[] = {
        {"read at constant places",
         "return float4(Pair[0].Sample(s, float2(0.625, 0.25)).rg, Pair[1].Sample(s, float2(0.125, "
         "0.5)).rg);"},
        {"read in a loop",
         "float4 c = 0; for (int i = 0; i < 2; ++i) c[i] = Pair[i].Sample(s, float2(0.625, 0.25)).r;"
         " return float4(c.r, 0.20, c.g, 0.2);"},
    };
    const Color expected[] = {{0.35f, 0.20f, 0.1f, 0.2f}, {0.35f, 0.20f, 0.6f, 0.2f}};
    StageProgram vs(GL_VERTEX_SHADER, LoadStage("LayerTest_VS"), VertexUnits, VertexBlocks);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const std::string source = std::string(
                                       "Texture2D Pair[2] : register(t1);\nSamplerState s : register(s3);\n"
                                       "float4 main(float4 p : SV_Position) : SV_Target\n{\n    ") +
                                   cases[i].code + "\n}\n";
        StageProgram ps(GL_FRAGMENT_SHADER,
                        GlslTranslator::Translate(ShaderTest::Compile(source, HlslStage::Pixel)), PixelUnits,
                        PixelBlocks);
        ASSERT_TRUE(ps.Glsl().ok) << cases[i].what << ": " << ps.Glsl().error;
        const auto pixels = Draw(vs, nullptr, ps);
        ExpectColor(At(pixels[0], 24, 10), expected[i], cases[i].what);
    }
}

// Direct3D's compiler takes these shaders and binds by register: each texture reads through its own
// sampler. Here their texture-sampler pairs would be named alike when named by joining the two names; each
// read must still go through its own sampler: s0 filters the two texels of t2 linearly, s3 takes the
// nearest, and t1's 2x2 texels tell the two apart as well.
TEST_F(ShaderDraw, TextureSamplerPairsWhoseJoinedNamesMeetReadEachThroughItsOwnSampler)
{
    struct Case
    {
        const char* what;
        const char* source;
        Color expected;
    };
    const Case cases[] = {
        {"texture t_s with sampler x (t2, s0) and texture t with sampler s_x (t1, s3)",
         R"(
Texture2D t_s : register(t2);
Texture2D t : register(t1);
SamplerState x : register(s0);
SamplerState s_x : register(s3);
float4 main(float4 p : SV_Position) : SV_Target
{
    return float4(t_s.Sample(x, float2(0.625, 0.5)).r, t.Sample(s_x, float2(0.625, 0.25)).r, 0, 1);
}
)",
         // Linear: three quarters of the way from t2's left texel (0.1) to its right one (0.6); nearest: t1's
         // top right texel.
         {0.1f * 0.25f + 0.6f * 0.75f, 0.35f, 0.0f, 1.0f}},
        {"element s[0] of a sampler array at s3 and a sampler s_0 at s0",
         R"(
Texture2D t : register(t2);
SamplerState s[2] : register(s3);
SamplerState s_0 : register(s0);
float4 main(float4 p : SV_Position) : SV_Target
{
    return float4(t.Sample(s[0], float2(0.625, 0.5)).r, t.Sample(s_0, float2(0.625, 0.5)).r, 0, 1);
}
)",
         {0.6f, 0.1f * 0.25f + 0.6f * 0.75f, 0.0f, 1.0f}},
    };
    StageProgram vs(GL_VERTEX_SHADER, LoadStage("LayerTest_VS"), VertexUnits, VertexBlocks);
    for (const Case& c : cases)
    {
        StageProgram ps(GL_FRAGMENT_SHADER,
                        GlslTranslator::Translate(ShaderTest::Compile(c.source, HlslStage::Pixel)),
                        PixelUnits, PixelBlocks);
        ASSERT_TRUE(ps.Glsl().ok) << ps.Glsl().error;
        const auto pixels = Draw(vs, nullptr, ps);
        ExpectColor(At(pixels[0], 24, 10), c.expected, c.what);
    }
}

// Direct3D's compiler takes a vertex shader that writes these and a pixel shader that reads them, and each
// value arrives where it was written: TEXCOORD0-16, TEXCOORD24 and COLOR0 as float4s (19 registers), and
// forty floats in TEXCOORD0-39 with a float2 in COLOR0 (packed into eleven). Here TEXCOORD16 and TEXCOORD24
// take locations 16 and 24, COLOR0, whose location TEXCOORD16 took, moves alike in both stages, and the
// floats past the 32 locations share them alike.
TEST_F(ShaderDraw, ValuesPassedThroughTheUpperTexcoordsArriveWhereTheyWereWritten)
{
    struct Case
    {
        const char* what;
        const char* type;
        std::vector<int> texcoords;
        const char* colourType;
        const char* colour;
    };
    std::vector<int> forty(40);
    std::iota(forty.begin(), forty.end(), 0);
    const Case cases[] = {
        {"float4s",
         "float4",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 24},
         "float4",
         "float4(0.125, 0.375, 0.625, 0.875)"},
        {"forty floats and a float2", "float", forty, "float2", "float2(0.125, 0.375)"},
    };
    for (const Case& c : cases)
    {
        std::string fields = "struct Varyings\n{\n    float4 position : SV_Position;\n";
        std::string writes;
        std::string errors = "0";
        for (const int n : c.texcoords)
        {
            const std::string field = "t" + std::to_string(n);
            fields += "    " + std::string(c.type) + " " + field + " : TEXCOORD" + std::to_string(n) + ";\n";
            // Values below 1: interpolating equal values rounds each by far less than the tolerance, also
            // summed over forty.
            const std::string x = std::to_string(n) + ".0 / 64";
            const std::string written =
                std::string(c.type) == "float" ? x : std::string(c.type) + "(" + x + ", 0.25, 0.5, 0.75)";
            writes += "    v." + field + " = " + written + ";\n";
            errors += " + abs(v." + field + " - " + written + ")";
        }
        fields += "    " + std::string(c.colourType) + " colour : COLOR0;\n};\n";
        const std::string last = "t" + std::to_string(c.texcoords.back());
        const CompiledShader vertex =
            ShaderTest::Compile(fields + "Varyings main(float3 position : POSITION)\n{\n    Varyings v;\n" +
                                    "    v.position = float4(position, 1);\n" + writes +
                                    "    v.colour = " + c.colour + ";\n    return v;\n}\n",
                                HlslStage::Vertex);
        const CompiledShader pixel = ShaderTest::Compile(
            fields +
                "struct Targets\n{\n    float4 upper : SV_Target0;\n    float4 colour : SV_Target1;\n"
                "    float4 errors : SV_Target2;\n};\nTargets main(Varyings v)\n{\n    Targets targets;\n"
                "    targets.upper = float4(v." +
                last + ".x, v.t16.x, v.t15.x, v.t0.x);\n    targets.colour = float4(v.colour.xy, 0, 1);\n" +
                "    targets.errors = " + errors + ";\n    return targets;\n}\n",
            HlslStage::Pixel);
        StageProgram vs(GL_VERTEX_SHADER, GlslTranslator::Translate(vertex), VertexUnits, VertexBlocks);
        StageProgram ps(GL_FRAGMENT_SHADER, GlslTranslator::Translate(pixel), PixelUnits, PixelBlocks);
        ASSERT_TRUE(vs.Glsl().ok) << c.what << ": " << vs.Glsl().error;
        ASSERT_TRUE(ps.Glsl().ok) << c.what << ": " << ps.Glsl().error;
        const auto pixels = Draw(vs, nullptr, ps);
        const Color upper = {static_cast<float>(c.texcoords.back()) / 64.0f, 16.0f / 64.0f, 15.0f / 64.0f,
                             0.0f};
        for (const auto& [x, y] : {std::pair(2, 3), std::pair(16, 16), std::pair(30, 29)})
        {
            ExpectColor(At(pixels[0], x, y), upper, c.what);
            ExpectColor(At(pixels[1], x, y), {0.125f, 0.375f, 0.0f, 1.0f}, c.what);
            ExpectColor(At(pixels[2], x, y), {0.0f, 0.0f, 0.0f, 0.0f}, c.what);
        }
    }
}

// An array of arrays in a constant buffer reads on the GPU what the CPU wrote where reflection and std140
// place it: each element on a register of its own, the inner arrays one after another, and the member
// after the array behind its last element.
TEST_F(ShaderDraw, ArraysOfArraysInAConstantBufferReadWhereTheyWereWritten)
{
    const CompiledShader vertex = ShaderTest::Compile(
        "float4 main(float3 position : POSITION) : SV_Position { return float4(position, 1); }",
        HlslStage::Vertex);
    const CompiledShader pixel = ShaderTest::Compile(R"(
cbuffer Grid : register(b2)
{
    float4 Cells[4][3];
    float4 After;
};
struct Targets
{
    float4 cell : SV_Target0;
    float4 place : SV_Target1;
};
Targets main(float4 p : SV_Position)
{
    const int i = min((int)p.x / 8, 3);
    const int j = min((int)p.y / 8, 2);
    Targets targets;
    targets.cell = Cells[i][j] + After;
    targets.place = float4(i, j, 0, 1);
    return targets;
})",
                                                     HlslStage::Pixel);
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            registers_->Set(
                2, static_cast<uint32_t>(i * 3 + j) * 16,
                {static_cast<float>(i), static_cast<float>(j), static_cast<float>(10 * i + j), 100});
        }
    }
    registers_->Set(2, 192, {0.5f, 0.25f, 0.125f, 0});
    StageProgram vs(GL_VERTEX_SHADER, GlslTranslator::Translate(vertex), VertexUnits, VertexBlocks);
    StageProgram ps(GL_FRAGMENT_SHADER, GlslTranslator::Translate(pixel), PixelUnits, PixelBlocks);
    const auto pixels = Draw(vs, nullptr, ps);
    std::array<std::array<int, 3>, 4> seen = {};
    for (int y = 0; y < Size; ++y)
    {
        for (int x = 0; x < Size; ++x)
        {
            const Color place = At(pixels[1], x, y);
            const int i = static_cast<int>(std::lround(place[0]));
            const int j = static_cast<int>(std::lround(place[1]));
            ASSERT_TRUE(i >= 0 && i < 4 && j >= 0 && j < 3 && place[3] > 0.5f) << "pixel " << x << ", " << y;
            ++seen[i][j];
            ExpectColor(At(pixels[0], x, y), {i + 0.5f, j + 0.25f, 10.0f * i + j + 0.125f, 100},
                        "Cells[i][j] + After");
        }
    }
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            EXPECT_GT(seen[i][j], 0) << "element " << i << ", " << j << " was drawn";
        }
    }
}

TEST_F(ShaderDraw, ComputeStageReadsTexturesAndBuffersAndWritesItsView)
{
    StageProgram cs(GL_COMPUTE_SHADER, LoadStage("LayerTest_CS"), 0, 0);
    ASSERT_EQ(cs.Glsl().bindings.images.size(), 1u);
    GLuint output = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &output);
    glTextureStorage2D(output, 1, GL_RGBA32F, 2, 2);
    glBindImageTexture(cs.Glsl().bindings.images[0].reg, output, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA32F);
    cs.Bind(*registers_);
    glUseProgram(cs.Program());
    glDispatchCompute(1, 1, 1);
    glMemoryBarrier(GL_TEXTURE_UPDATE_BARRIER_BIT);
    std::vector<float> texels(2 * 2 * 4);
    glGetTextureImage(output, 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(texels.size() * 4), texels.data());
    glUseProgram(0);
    glDeleteTextures(1, &output);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    for (int y = 0; y < 2; ++y)
    {
        for (int x = 0; x < 2; ++x)
        {
            const float* p = &texels[(y * 2 + x) * 4];
            const Color actual = {p[0], p[1], p[2], p[3]};
            const Color expected = {0.10f + 0.25f * x, 0.20f + 0.25f * y, 0.5f, 3.0f + x + 2 * y};
            ExpectColor(actual, expected, "t1, b7, b13 and u0 in the compute stage");
        }
    }
}

}  // namespace
}  // namespace Kiv::GpuShader
