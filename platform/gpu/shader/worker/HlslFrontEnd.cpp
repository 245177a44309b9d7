/*
 * Compiles one HLSL source to SPIR-V in two readings. The first only preprocesses, to collect the
 * cbuffer defaults and to refuse sources the parse cannot take. The second parses the original
 * text, links it, marks the resources without a register, generates the code and turns the marks
 * into their final numbers. A failing step returns at once with ok still false and its reason in
 * the diagnostics, so the order of the steps also decides which error is reported.
 */
#include "platform/gpu/shader/worker/HlslFrontEnd.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <optional>

#include "platform/gpu/shader/BufferArrayCheck.h"
#include "platform/gpu/shader/CbufferDefaultParser.h"
#include "platform/gpu/shader/HlslDiagnostics.h"
#include "platform/gpu/shader/RegisterNumberCheck.h"
#include "platform/gpu/shader/worker/ImplicitRegisterMarks.h"
#include "platform/gpu/shader/worker/SamplerArrayUnroll.h"
#include "platform/gpu/shader/worker/SourceConstantTables.h"

namespace Kiv::GpuShader
{
namespace
{

// False leaves *language as it was. The return after the switch covers a value that is none of the
// enumerators.
bool ToLanguage(HlslStage stage, EShLanguage* language)
{
    switch (stage)
    {
        case HlslStage::Pixel:
            *language = EShLangFragment;
            return true;
        case HlslStage::Vertex:
            *language = EShLangVertex;
            return true;
        case HlslStage::Geometry:
            *language = EShLangGeometry;
            return true;
        case HlslStage::Compute:
            *language = EShLangCompute;
            return true;
        case HlslStage::Hull:
        case HlslStage::Domain:
            return false;
    }
    return false;
}

// The function every stage starts in.
constexpr const char* EntryPoint = "main";

// Preprocessing, parsing and linking all take these same flags. EShMsgReadHlsl selects the HLSL
// grammar, and EShMsgHlslOffsets lays out block members by HLSL packing rules.
constexpr EShMessages Messages = static_cast<EShMessages>(
    EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl | EShMsgHlslOffsets | EShMsgEnhanced);

// The shader keeps the three pointers without copying what they point to, so the text, the length
// and the name must outlive it. Compile holds them in locals declared before either shader.
void SetUp(glslang::TShader& shader, EShLanguage language, const char* const* text, const int* length,
           const char* const* name)
{
    shader.setStringsWithLengthsAndNames(text, length, name, 1);
    shader.setEntryPoint(EntryPoint);
    shader.setSourceEntryPoint(EntryPoint);
    shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    // Turns on the SPIR-V extension that carries HLSL semantics as decorations.
    shader.setEnvTargetHlslFunctionality1();
    shader.setHlslIoMapping(true);
    // Varyings in HLSL have semantics but no locations; this lets mapIO number them.
    shader.setAutoMapLocations(true);
}

}  // namespace

void HlslFrontEnd::Initialize()
{
    glslang::InitializeProcess();
}

FrontEndResult HlslFrontEnd::Compile(std::string_view source, const std::string& sourcePath, HlslStage stage,
                                     glslang::TShader::Includer& preprocessIncludes,
                                     glslang::TShader::Includer& parseIncludes)
{
    FrontEndResult result;
    // Only a starting value: ToLanguage replaces it or the function returns.
    EShLanguage language = EShLangVertex;
    if (!ToLanguage(stage, &language))
    {
        result.diagnostics = sourcePath + "(1,1): error X3000: the " + std::string(StageShortName(stage)) +
                             " stage cannot be compiled here\n";
        return result;
    }
    // Passed with its length, because a string_view need not end in a null character.
    const char* text = source.data();
    const int length = static_cast<int>(source.size());
    const char* name = sourcePath.c_str();

    // Preprocess on its own to read the cbuffer initial values, which the front end drops.
    {
        glslang::TShader preprocessor(language);
        SetUp(preprocessor, language, &text, &length, &name);
        std::string preprocessed;
        if (!preprocessor.preprocess(GetDefaultResources(), 100, ENoProfile, false, false, Messages,
                                     &preprocessed, preprocessIncludes))
        {
            result.diagnostics = HlslDiagnostics::Rewrite(preprocessor.getInfoLog(), sourcePath);
            return result;
        }
        std::string error;
        if (!CbufferDefaultParser::Parse(preprocessed, &result.shader.defaults, &error))
        {
            result.diagnostics = sourcePath + "(1,1): error X3000: " + error + '\n';
            return result;
        }
        // The parse crashes on these: they are refused first, saying what is not supported.
        if (const std::optional<std::string> refusal = BufferArrayCheck::Find(preprocessed))
        {
            result.diagnostics = sourcePath + "(1,1): error X3000: " + *refusal + '\n';
            return result;
        }
        // The parse would keep these registers' numbers to 16 bits, binding them where the source does not.
        if (const std::optional<std::string> refusal = RegisterNumberCheck::Find(preprocessed))
        {
            result.diagnostics = sourcePath + "(1,1): error X3000: " + *refusal + '\n';
            return result;
        }
    }

    // Takes the original text, not the preprocessed one, so the includes are opened a second time,
    // through parseIncludes.
    glslang::TShader shader(language);
    SetUp(shader, language, &text, &length, &name);
    const bool parsed = shader.parse(GetDefaultResources(), 100, false, Messages, parseIncludes);
    std::string log = shader.getInfoLog();
    if (!parsed)
    {
        result.diagnostics = HlslDiagnostics::Rewrite(log, sourcePath);
        return result;
    }
    // Declared after the shader, so it is destroyed first: a glslang program refers to its shaders
    // and must not outlive them.
    glslang::TProgram program;
    program.addShader(&shader);
    // mapIO works on the linked stages, so it runs only once link has succeeded.
    if (!program.link(Messages) || !program.mapIO())
    {
        log += program.getInfoLog();
        result.diagnostics = HlslDiagnostics::Rewrite(log, sourcePath);
        return result;
    }
    // Resources without a register are told apart in the code, to be given registers as Direct3D gives them.
    ImplicitRegisterMarks marks;
    // Must come after linking, which gathers the globals it looks at, and before GlslangToSpv,
    // which reads the bindings it writes into the tree.
    if (const std::optional<std::string> refusal = marks.Mark(program, language))
    {
        result.diagnostics = sourcePath + "(1,1): error X3000: " + *refusal + '\n';
        return result;
    }
    glslang::SpvOptions options;
    options.disableOptimizer = true;
    spv::SpvBuildLogger logger;
    glslang::GlslangToSpv(*program.getIntermediate(language), result.shader.spirv, &logger, &options);
    // The same marks object must serve both calls, since it remembers which bindings Mark handed
    // out.
    marks.Renumber(&result.shader.spirv);
    log += logger.getAllMessages();
    // Runs on success too, so that warnings reach the caller.
    result.diagnostics = HlslDiagnostics::Rewrite(log, sourcePath);
    result.shader.stage = stage;
    result.ok = !result.shader.spirv.empty();
    if (result.ok)
    {
        // An empty optional leaves the generated code as it is.
        if (std::optional<std::vector<uint32_t>> unrolled = SamplerArrayUnroll::Apply(result.shader.spirv))
        {
            result.shader.spirv = std::move(*unrolled);
        }
        // Read from the program's tree rather than from the SPIR-V, so it has to happen while the
        // program is alive.
        result.tables = SourceConstantTables::Read(program, language);
    }
    return result;
}

}  // namespace Kiv::GpuShader
