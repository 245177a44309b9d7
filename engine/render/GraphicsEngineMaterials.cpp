/*
 * Builds a material's pipeline states from its description and keeps an index from shader names to
 * the materials that use them. CreateMaterialPipeline finds or loads the shaders, reflects their
 * constant buffers and creates the states, and it writes to the material only after the last step
 * that can fail. RegisterMaterial reads the description stored by that step, so it has to come
 * afterwards. It files the material under lower-case shader names, and GetMaterialsUsingShader
 * lowers its argument in the same way to find them.
 */
#include <cstring>
#include <string_view>
#include <utility>

#include "engine/render/AsciiCase.h"
#include "engine/render/CompiledPipelineDesc.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/HlslType.h"
#include "engine/render/InputElement.h"
#include "engine/render/Material.h"
#include "engine/render/RHIDevice.h"
#include "engine/render/ShaderInfo.h"

namespace
{

constexpr std::string_view MaterialBufferName = "MaterialBuffer";

// A material block must hold every variable of the shaders' "MaterialBuffer" inside its 128 bytes, both
// by the compiler's size and by the offsets the parameters are written at.
bool FitsMaterialBlock(const ShaderConstantBufferInfo& buffer)
{
    if (buffer.size > Material::BufferSize)
    {
        return false;
    }
    for (const ShaderVariableInfo& variable : buffer.variables)
    {
        // Comparing the size with the room left avoids a sum that could overflow, and testing the
        // offset first keeps the subtraction from wrapping. With 128 bytes, a variable of 16 bytes
        // at offset 120 is refused, because only 8 are left.
        if (variable.offset > Material::BufferSize || variable.size > Material::BufferSize - variable.offset)
        {
            return false;
        }
    }
    return true;
}

// The geometry shader of the default materials and of the point-light shadow pass.
constexpr std::string_view CubeShadowGeometryShader = "Forward_GS";

// Pixel shaders and their plain variants (Material::plainPipelineState).
constexpr std::pair<std::string_view, std::string_view> PlainPixelShaders[] = {
    {"Deferred_PS", "DeferredPlain_PS"},
};

// Overwrites the stage, so a description that has already been used can be given another shader
// and built again.
void SetStage(CompiledPipelineDesc& desc, std::size_t stage, const Shader& shader, const std::string& name)
{
    desc.stages[stage] = {shader.GetBytecode(), shader.GetBytecodeSize(), name};
}

}  // namespace

// Loads a shader on first use and returns null if that fails, so callers need to test the result.
const Shader* GraphicsEngine::FindOrLoadShader(std::string_view name)
{
    if (!HasShader(name) && !LoadCompiledShader(std::filesystem::path(name)))
    {
        return nullptr;
    }
    // A name given with an extension or folders loads under another key than the name itself.
    return HasShader(name) ? &GetShader(name) : nullptr;
}

// Compares shader objects rather than names, so the spelling in the material's description does
// not matter. Null means there is no plain variant or it could not be loaded; the caller treats
// both as a material without one.
const Shader* GraphicsEngine::PlainVariantOf(const Shader& pixelShader)
{
    for (const auto& [shader, plain] : PlainPixelShaders)
    {
        if (HasShader(shader) && &GetShader(shader) == &pixelShader)
        {
            return FindOrLoadShader(plain);
        }
    }
    return nullptr;
}

// Returns false without touching the material when a shader, the domain, the parameter block or a
// pipeline state fails. Shaders loaded on the way stay loaded.
bool GraphicsEngine::CreateMaterialPipeline(const PipelineStateDesc& desc, Material& material)
{
    if (device == nullptr || desc.name.empty())
    {
        return false;
    }
    // These pointers are used after further shaders have been loaded, so the shader store must not
    // move its entries when it grows.
    const Shader* vertexShader = FindOrLoadShader(desc.vertexShader);
    const Shader* pixelShader = vertexShader != nullptr ? FindOrLoadShader(desc.pixelShader) : nullptr;
    if (vertexShader == nullptr || pixelShader == nullptr)
    {
        return false;
    }
    CompiledPipelineDesc compiled;
    compiled.name = desc.name;
    SetStage(compiled, CompiledPipelineDesc::VertexStage, *vertexShader, desc.vertexShader);
    SetStage(compiled, CompiledPipelineDesc::PixelStage, *pixelShader, desc.pixelShader);
    if ((desc.flags & PipelineStateDesc::GeometryShaderFlag) != 0)
    {
        const Shader* geometryShader = FindOrLoadShader(desc.geometryShader);
        if (geometryShader == nullptr)
        {
            return false;
        }
        SetStage(compiled, CompiledPipelineDesc::GeometryStage, *geometryShader, desc.geometryShader);
    }
    compiled.topology = static_cast<std::uint32_t>(desc.topology);
    compiled.blendMode = static_cast<BlendMode>(desc.blend);
    compiled.rasterizerMode = static_cast<RasterizerMode>(desc.rasterizerState);
    compiled.depthStencilMode = static_cast<DepthStencilMode>(desc.depthStencilMode);
    // The domain picks the vertex layout and may overrule the modes copied just above, so it has
    // to be handled after them. Domain 0 keeps the described modes, 1 forces opaque blending and 2
    // forces depth testing without writing. Other values are refused.
    switch (desc.domain)
    {
        case 0:
            if ((desc.flags & PipelineStateDesc::ParticleLayoutFlag) != 0)
            {
                compiled.inputElements.assign(ParticleInputLayout.begin(), ParticleInputLayout.end());
            }
            else
            {
                compiled.inputElements.assign(MeshInputLayout.begin(), MeshInputLayout.end());
            }
            break;
        case 1:
            compiled.inputElements.assign(MeshInputLayout.begin(), MeshInputLayout.end());
            compiled.blendMode = BlendMode::Opaque;
            break;
        case 2:
            compiled.inputElements.assign(ParticleInputLayout.begin(), ParticleInputLayout.end());
            compiled.depthStencilMode = DepthStencilMode::LessNoWrite;
            break;
        default:
            return false;
    }

    // Reflected before anything is built, so that a material whose parameters do not fit its block is
    // refused without a change.
    const ShaderInfo vertexInfo =
        device->ReflectShader(vertexShader->GetBytecode(), vertexShader->GetBytecodeSize());
    const ShaderInfo pixelInfo =
        device->ReflectShader(pixelShader->GetBytecode(), pixelShader->GetBytecodeSize());
    // The block's layout comes from the vertex shader if it declares the buffer, and from the
    // pixel shader otherwise. The two are not compared.
    const ShaderConstantBufferInfo* parameterBlock = nullptr;
    if (vertexInfo.HasConstantBuffer(MaterialBufferName))
    {
        parameterBlock = &vertexInfo.GetConstantBuffer(MaterialBufferName);
    }
    else if (pixelInfo.HasConstantBuffer(MaterialBufferName))
    {
        parameterBlock = &pixelInfo.GetConstantBuffer(MaterialBufferName);
    }
    if (parameterBlock != nullptr && !FitsMaterialBlock(*parameterBlock))
    {
        return false;
    }

    PipelineState state;
    if (!device->CreatePipelineState(compiled, state))
    {
        return false;
    }
    // The default geometry shader draws into a cube's six faces in the point-light shadow pass, where the
    // override binds it, and only passes triangles through in every other pass: the material keeps it
    // and the command list leaves it out of those passes.
    if ((desc.flags & PipelineStateDesc::GeometryShaderFlag) != 0 && HasShader(CubeShadowGeometryShader))
    {
        state.geometryShaderForCubesOnly =
            FindOrLoadShader(desc.geometryShader) == &GetShader(CubeShadowGeometryShader);
    }
    // Stays at its default when the pixel shader has no plain variant, and is stored either way,
    // so a plain state from an earlier description does not linger.
    PipelineState plainState;
    if (const Shader* plain = PlainVariantOf(*pixelShader))
    {
        // The plain state differs only in its pixel shader; layout, modes and the other stages are
        // reused from the first build.
        SetStage(compiled, CompiledPipelineDesc::PixelStage, *plain, plain->name);
        if (!device->CreatePipelineState(compiled, plainState))
        {
            return false;
        }
        plainState.geometryShaderForCubesOnly = state.geometryShaderForCubesOnly;
    }
    // Nothing below returns false, so the material can now be changed in place. The slots of both
    // shaders go into one table, emptied first to drop names of the previous shaders.
    material.textureSlots.clear();
    RegisterTextureSlots(vertexInfo, material.textureSlots);
    RegisterTextureSlots(pixelInfo, material.textureSlots);
    if (parameterBlock != nullptr)
    {
        material.materialBufferRegister = parameterBlock->bindPoint;
        // Zeroed first, so gaps between variables and variables without a default value have a
        // defined content.
        material.materialBuffer.fill(0);
        material.parameterIndex.clear();
        material.parameters.clear();
        for (const ShaderVariableInfo& variable : parameterBlock->variables)
        {
            // The index is taken before the push, so it is the position the parameter is about to
            // get.
            material.parameterIndex.try_emplace(variable.name, material.parameters.size());
            material.parameters.push_back(
                {variable.name, variable.offset, variable.size, HlslTypeFromName(variable.typeName)});
            // The smaller of the two sizes is copied, so a short default leaves the rest of its
            // variable zero. FitsMaterialBlock has already ensured that the write stays inside the
            // block.
            std::memcpy(material.materialBuffer.data() + variable.offset, variable.defaultValue.data(),
                        std::min<std::size_t>(variable.size, variable.defaultValue.size()));
        }
        const MaterialParameter* alpha = material.FindParameter("Alpha");
        // An offset of -1 says that the parameter is absent or has another type than the one
        // expected here, so nobody should write a float through it.
        material.alphaOffset =
            alpha != nullptr && alpha->type == typeid(float) ? static_cast<std::int32_t>(alpha->offset) : -1;
        const MaterialParameter* dither = material.FindParameter("ShouldDither");
        material.ditherOffset = dither != nullptr && dither->type == typeid(unsigned int)
                                    ? static_cast<std::int32_t>(dither->offset)
                                    : -1;
    }
    material.pipelineState = std::move(state);
    material.plainPipelineState = std::move(plainState);
    material.description = desc;

    // With tracking on, what the new shaders no longer use is dropped: first the paths whose names
    // have no slot, then the textures in unused slots. If the shaders read slots 0 and 2, a
    // texture left in slot 1 is released. The slot table is searched with lower-case names.
    if (materialTracking)
    {
        std::erase_if(material.texturePaths, [&](const auto& entry)
                      { return !material.textureSlots.contains(LowerCaseAscii(entry.first)); });
        std::array<bool, Material::TextureSlotCount> used{};
        for (const auto& [name, slot] : material.textureSlots)
        {
            // A shader may declare a slot beyond the material's texture array; such a slot has no
            // entry to mark.
            if (slot < used.size())
            {
                used[slot] = true;
            }
        }
        for (std::size_t slot = 0; slot < used.size(); ++slot)
        {
            if (!used[slot])
            {
                material.textures[slot].reset();
            }
        }
    }
    return true;
}

// Files the material under its pixel shader, then its vertex shader. The index shares ownership,
// so a registered material stays alive while it is listed, and registering it twice lists it
// twice.
void GraphicsEngine::RegisterMaterial(const std::shared_ptr<Material>& material)
{
    if (!materialTracking || material == nullptr)
    {
        return;
    }
    const std::pair<const std::string*, ShaderKind> shaderNames[] = {
        {&material->description.pixelShader, ShaderKind::Pixel},
        {&material->description.vertexShader, ShaderKind::Vertex},
    };
    for (const auto& [shaderName, kind] : shaderNames)
    {
        std::string key = LowerCaseAscii(*shaderName);
        const auto found = materialsByShader.find(key);
        if (found != materialsByShader.end())
        {
            found->second.push_back(material);
            continue;
        }
        // Reached only for a shader that no material is listed under yet. If the pixel shader
        // fails here, the vertex shader is not tried; if the vertex shader fails, the entry under
        // the pixel shader remains.
        if (!HasShader(key) && !CompileShader(kind, std::filesystem::path(key), false))
        {
            return;  // a shader that does not compile ends the registration
        }
        materialsByShader.emplace(std::move(key), std::vector<std::shared_ptr<Material>>{material});
    }
}

// Returns null for a shader without registered materials. The pointer leads into the live index,
// so do not call RegisterMaterial while iterating over the list: it may grow and move the
// elements.
const std::vector<std::shared_ptr<Material>>* GraphicsEngine::GetMaterialsUsingShader(
    std::string_view name) const
{
    const auto found = materialsByShader.find(LowerCaseAscii(name));
    return found == materialsByShader.end() ? nullptr : &found->second;
}
