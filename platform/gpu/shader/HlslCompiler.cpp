#include "platform/gpu/shader/HlslCompiler.h"

#ifndef ENABLE_HLSL
#define ENABLE_HLSL
#endif
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <mutex>
#include <optional>

#include "platform/gpu/shader/CbufferDefaultParser.h"
#include "platform/gpu/shader/ConditionalOperandCheck.h"
#include "platform/gpu/shader/GlobalRedeclarationCheck.h"
#include "platform/gpu/shader/HandlerIncluder.h"
#include "platform/gpu/shader/InOutDeclarationCheck.h"
#include "platform/gpu/shader/ParameterListCheck.h"
#include "platform/gpu/shader/ShaderIncluder.h"

namespace Kiv::GpuShader
{
namespace
{

void InitializeOnce()
{
    // Builds glslang's built-in symbol tables once per process; they live until the process ends.
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
}

// One compile at a time in the process: glslang shares tables between compiles that a second thread
// (the level loader compiling while the main thread does) must not read while they are filled. A
// compile takes milliseconds and concurrent compiles are rare, so nothing is lost.
std::mutex& CompileMutex()
{
    static std::mutex mutex;
    return mutex;
}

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

constexpr EShMessages Messages = static_cast<EShMessages>(
    EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl | EShMsgHlslOffsets | EShMsgEnhanced);

void SetUp(glslang::TShader& shader, EShLanguage language, const char* const* text, const int* length,
           const char* const* name)
{
    shader.setStringsWithLengthsAndNames(text, length, name, 1);
    shader.setEntryPoint(EntryPoint);
    shader.setSourceEntryPoint(EntryPoint);
    shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    shader.setEnvTargetHlslFunctionality1();
    shader.setHlslIoMapping(true);
    shader.setAutoMapLocations(true);
}

// The includer of one preprocessing or parsing pass: the caller's handler when one is given, else our
// own resolution beside the including file.
class PassIncluder
{
public:
    explicit PassIncluder(ShaderIncludeHandler* handler)
    {
        if (handler != nullptr)
        {
            given_.emplace(*handler);
        }
    }
    glslang::TShader::Includer& Get()
    {
        return given_ ? static_cast<glslang::TShader::Includer&>(*given_) : own_;
    }
    const std::vector<std::string>& OpenedFiles() const
    {
        return given_ ? given_->OpenedFiles() : own_.OpenedFiles();
    }

private:
    ShaderIncluder own_;
    std::optional<HandlerIncluder> given_;
};

}  // namespace

HlslCompileResult HlslCompiler::Compile(std::string_view source, const std::string& sourcePath,
                                        HlslStage stage, ShaderIncludeHandler* includeHandler)
{
    HlslCompileResult result;
    EShLanguage language = EShLangVertex;
    if (!ToLanguage(stage, &language))
    {
        result.diagnostics = sourcePath + "(1,1): error X3000: the " + std::string(StageShortName(stage)) +
                             " stage cannot be compiled here\n";
        return result;
    }
    InitializeOnce();
    const std::lock_guard<std::mutex> lock(CompileMutex());

    const char* text = source.data();
    const int length = static_cast<int>(source.size());
    const char* name = sourcePath.c_str();

    // Preprocess on its own to read the cbuffer initial values, which the front end drops.
    {
        glslang::TShader preprocessor(language);
        SetUp(preprocessor, language, &text, &length, &name);
        PassIncluder includer(includeHandler);
        std::string preprocessed;
        if (!preprocessor.preprocess(GetDefaultResources(), 100, ENoProfile, false, false, Messages,
                                     &preprocessed, includer.Get()))
        {
            result.diagnostics = RewriteDiagnostics(preprocessor.getInfoLog(), sourcePath);
            return result;
        }
        std::string error;
        if (!CbufferDefaultParser::Parse(preprocessed, &result.shader.defaults, &error) ||
            !CbufferDefaultParser::CheckGlobalNames(preprocessed, &error) ||
            !GlobalRedeclarationCheck::Check(preprocessed, &error) ||
            !ConditionalOperandCheck::Check(preprocessed, &error) ||
            !ParameterListCheck::Check(preprocessed, EntryPoint, &error) ||
            !InOutDeclarationCheck::Check(preprocessed, &error))
        {
            result.diagnostics = sourcePath + "(1,1): error X3000: " + error + '\n';
            return result;
        }
    }

    glslang::TShader shader(language);
    SetUp(shader, language, &text, &length, &name);
    PassIncluder includer(includeHandler);
    const bool parsed = shader.parse(GetDefaultResources(), 100, false, Messages, includer.Get());
    result.includedFiles = includer.OpenedFiles();
    std::string log = shader.getInfoLog();
    if (!parsed)
    {
        result.diagnostics = RewriteDiagnostics(log, sourcePath);
        return result;
    }
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(Messages) || !program.mapIO())
    {
        log += program.getInfoLog();
        result.diagnostics = RewriteDiagnostics(log, sourcePath);
        return result;
    }
    glslang::SpvOptions options;
    options.disableOptimizer = true;
    spv::SpvBuildLogger logger;
    glslang::GlslangToSpv(*program.getIntermediate(language), result.shader.spirv, &logger, &options);
    log += logger.getAllMessages();
    result.diagnostics = RewriteDiagnostics(log, sourcePath);
    result.shader.stage = stage;
    result.ok = !result.shader.spirv.empty();
    return result;
}

}  // namespace Kiv::GpuShader
