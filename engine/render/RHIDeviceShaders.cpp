/*
 * Turns shader bytes or HLSL source into a filled Shader record whose bytes are held in shared,
 * read-only storage. Ready bytecode takes its stage from reflection, while source is compiled for
 * the stage the caller names and its compile errors go to the graphics engine. Both paths write to
 * the caller's record only once the fallible steps are done, so a refused or failed shader leaves
 * the record as it was.
 */
#include "engine/render/RHIDevice.h"

#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "engine/render/GraphicsEngine.h"
#include "engine/render/RenderPrecondition.h"
#include "engine/render/ShaderDiagnostic.h"
#include "engine/render/ShaderInclude.h"
#include "engine/render/ShaderInfoFromReflection.h"
#include "platform/gpu/shader/CompiledShader.h"
#include "platform/gpu/shader/HlslCompiler.h"
#include "platform/gpu/shader/ShaderReflector.h"

using Kiv::GpuShader::CompiledShader;
using Kiv::GpuShader::HlslCompiler;
using Kiv::GpuShader::HlslCompileResult;
using Kiv::GpuShader::HlslReflection;
using Kiv::GpuShader::HlslStage;
using Kiv::GpuShader::ShaderReflector;

bool RHIDevice::LoadShaderBlob(std::string_view key, const void* bytecode, std::size_t length, Shader& shader,
                               std::string* reason)
{
    // Reflection doubles as the validity check: bytes that cannot be parsed or reflected come back
    // as kind None, and reason is filled in there.
    const ShaderInfo info = ReflectShader(bytecode, length, reason);
    if (info.kind == ShaderKind::None)
    {
        return false;
    }
    std::shared_ptr<const std::vector<std::uint8_t>> blob;
    try
    {
        const auto* bytes = static_cast<const std::uint8_t*>(bytecode);
        // The bytes are copied, so the caller may release its buffer as soon as this returns.
        blob = std::make_shared<const std::vector<std::uint8_t>>(bytes, bytes + length);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    shader.name = key;
    shader.kind = info.kind;
    shader.bytecode = std::move(blob);
    return true;
}

bool RHIDevice::CompileShader(std::string_view key, ShaderKind kind, std::string_view source,
                              const std::string& sourcePath, Shader& shader)
{
    HlslStage stage = HlslStage::Pixel;
    switch (kind)
    {
        case ShaderKind::Pixel:
            stage = HlslStage::Pixel;
            break;
        case ShaderKind::Vertex:
            stage = HlslStage::Vertex;
            break;
        case ShaderKind::Compute:
            stage = HlslStage::Compute;
            break;
        case ShaderKind::Geometry:
        case ShaderKind::Hull:
        case ShaderKind::Domain:
            // These stages are refused as a caller's mistake, which is logged; None and unknown
            // values fail without a log entry.
            return RenderPrecondition(false,
                                      "run-time shader compiles are for pixel, vertex and compute shaders");
        case ShaderKind::None:
        default:
            return false;
    }
    // Includes are resolved with the source file's own folder as the starting point, so sourcePath
    // matters even though the text is passed in separately.
    ShaderInclude include(std::filesystem::path(sourcePath).parent_path());
    const HlslCompileResult result = HlslCompiler::Compile(source, sourcePath, stage, &include);
    if (!result.ok)
    {
        // A failure without diagnostic text leaves the engine's current diagnostics in place.
        if (!result.diagnostics.empty())
        {
            GraphicsEngine::GetInstance().SetShaderDiagnostics(ParseShaderDiagnostics(result.diagnostics));
        }
        return false;
    }
    shader.name = key;
    shader.kind = kind;
    shader.bytecode = std::make_shared<const std::vector<std::uint8_t>>(result.shader.Serialize());
    return true;
}

// Goes through reflectedShaders, which is handed the bytes and a callback that does the parsing
// and reflection. Every failure comes back as a default ShaderInfo, which LoadShaderBlob
// recognises by its kind None.
ShaderInfo RHIDevice::ReflectShader(const void* bytecode, std::size_t length, std::string* reason)
{
    if (bytecode == nullptr)
    {
        if (reason != nullptr)
        {
            *reason = "no bytes";
        }
        return ShaderInfo{};
    }
    std::string error;
    const std::optional<ShaderInfo> info = reflectedShaders.Get(
        bytecode, length,
        [&]() -> std::optional<ShaderInfo>
        {
            // Parse and Reflect write to the same error string, and the short-circuit keeps
            // Reflect from running on an empty container.
            const std::optional<CompiledShader> container = CompiledShader::Parse(bytecode, length, &error);
            HlslReflection reflection;
            if (!container || !ShaderReflector::Reflect(*container, &reflection, &error))
            {
                return std::nullopt;
            }
            return ShaderInfoFromReflection(reflection);
        });
    if (!info.has_value() && reason != nullptr)
    {
        *reason = std::move(error);
    }
    return info.value_or(ShaderInfo{});
}
