/*
 * Converts container bytes to GLSL and a register table in three steps that can each fail: parse,
 * translate, map the stage. The result is gathered in a local ShaderSource and moved to the
 * caller's only at the end, so a failure leaves *source untouched. *stage is written as soon as
 * the mapping succeeds, after which nothing returns false.
 */
#include "platform/gpu/ShaderContainer.h"

#include "platform/gpu/shader/CompiledShader.h"
#include "platform/gpu/shader/GlslTranslator.h"

namespace Kiv::Gpu
{
namespace
{

bool ToStage(GpuShader::HlslStage hlsl, ShaderStage* stage)
{
    switch (hlsl)
    {
        case GpuShader::HlslStage::Vertex:
            *stage = ShaderStage::Vertex;
            return true;
        case GpuShader::HlslStage::Pixel:
            *stage = ShaderStage::Pixel;
            return true;
        case GpuShader::HlslStage::Geometry:
            *stage = ShaderStage::Geometry;
            return true;
        case GpuShader::HlslStage::Compute:
            *stage = ShaderStage::Compute;
            return true;
        // A stage with no case leaves *stage unwritten, and the caller turns the false into its
        // message.
        default:
            return false;
    }
}

}  // namespace

bool ShaderSourceFromContainer(const void* bytes, size_t size, ShaderStage* stage, ShaderSource* source,
                               std::string* error)
{
    const auto compiled = GpuShader::CompiledShader::Parse(bytes, size, error);
    if (!compiled)
    {
        return false;
    }
    GpuShader::GlslResult glsl = GpuShader::GlslTranslator::Translate(*compiled);
    if (!glsl.ok)
    {
        *error = glsl.error;
        return false;
    }
    if (!ToStage(glsl.stage, stage))
    {
        *error = "hull and domain shaders have no stage here";
        return false;
    }
    ShaderSource out;
    // Moves only the text out; glsl.bindings stays intact for the loops below.
    out.glsl = std::move(glsl.glsl);
    out.hasReflection = true;
    for (const auto& block : glsl.bindings.uniformBlocks)
    {
        out.reflection.constantBuffers.push_back({block.blockName, block.reg});
    }
    // The table lists textures in unit order; the layer reassigns units per stage in that order.
    for (const auto& texture : glsl.bindings.textures)
    {
        ShaderTextureUse use;
        use.uniformName = texture.uniformName;
        use.textureReg = texture.textureReg;
        // Each namespace has its own constant for "no sampler", so it is translated by name;
        // copied as a number, it would read as a real s# register if the two ever differed.
        use.samplerReg =
            texture.samplerReg == GpuShader::NoSamplerRegister ? NoSamplerRegister : texture.samplerReg;
        use.dimension = static_cast<ViewDimension>(texture.dimension);  // both use Direct3D's numbering
        use.shadow = texture.shadow;
        use.integer = texture.integer;
        use.unsignedInteger = texture.unsignedInteger;
        out.reflection.textures.push_back(std::move(use));
    }
    for (const auto& image : glsl.bindings.images)
    {
        out.reflection.images.push_back({image.uniformName, image.reg});
    }
    for (const auto& input : glsl.bindings.inputs)
    {
        // Filled by position: semanticIndex, location and components are neighbours of one type in
        // ShaderInputUse, so a changed order there would still compile and mix them up here.
        out.reflection.inputs.push_back(
            {input.semanticName, input.semanticIndex, input.location, input.components, input.integer});
    }
    *source = std::move(out);
    return true;
}

}  // namespace Kiv::Gpu
