#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Fnv1a.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector4.h"
#include "engine/render/PipelineState.h"
#include "engine/render/PipelineStateDesc.h"
#include "engine/render/TextureSlotMap.h"

class Texture;

// One variable of the shaders' "MaterialBuffer": where its value lives in the material's block and the
// value type its HLSL type stands for (HlslTypeFromName).
struct MaterialParameter
{
    std::string name;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::type_index type = typeid(void);
};

// Everything a draw needs besides geometry: a pipeline state, the 128-byte block of shader parameters
// uploaded as the "Material Buffer" constant buffer, and 16 texture slots bound at the registers the
// shaders give the texture names. Set up by GraphicsEngine::CreateMaterialPipeline (from a description
// or a material file); shared between the mesh library, mesh components and emitters.
//
// No lock: a material is set up on one thread (the main thread, or the level-loading thread while a level
// loads) and drawn on the main thread afterwards.
class Material
{
public:
    static constexpr std::size_t BufferSize = 128;
    static constexpr std::size_t TextureSlotCount = 16;

    // The value is written at the parameter's offset. False when the shaders have no parameter of that
    // name or its type is not the setter's (float, Vector2<float>, Vector4<float>, unsigned int).
    bool SetFloat(std::string_view name, float value);
    bool SetFloat2(std::string_view name, const CommonUtilities::Vector2<float>& value);
    bool SetFloat4(std::string_view name, const CommonUtilities::Vector4<float>& value);
    bool SetUint(std::string_view name, std::uint32_t value);
    // Stores the texture in the slot the shaders bind under that name (letter case ignored); false when
    // they bind none.
    bool SetTexture(std::string_view name, std::shared_ptr<Texture> texture);
    // Remembers the texture's path from its "Textures" folder on, under the name as given; false when the
    // shaders bind no texture of that name or the path has no "Textures" folder.
    bool SetTexturePath(std::string_view name, const std::filesystem::path& path);
    bool HasParameters() const { return !parameters.empty(); }

    // Null when the material has no parameter of that name.
    const MaterialParameter* FindParameter(std::string_view name) const;
    const std::string& GetName() const { return description.name; }
    std::uint32_t GetRenderFlags() const { return description.flags; }

    // The description it was set up from (name, shaders, domain, topology, blend, rasterizer and
    // depth-stencil selectors); `flags` holds the render flags (RenderFlag).
    PipelineStateDesc description;
    PipelineState pipelineState;
    // The register (b#) of the shaders' "MaterialBuffer".
    std::uint32_t materialBufferRegister = 0;
    std::array<std::uint8_t, BufferSize> materialBuffer{};
    std::vector<MaterialParameter> parameters;
    std::array<std::shared_ptr<Texture>, TextureSlotCount> textures;
    std::unordered_map<std::string, std::size_t, Fnv1aHash, std::equal_to<>> parameterIndex;
    // Lower-cased texture names of the shaders -> register (t0 to t15).
    TextureSlotMap textureSlots;
    // Texture names as the material file wrote them -> the path from the "Textures" folder on.
    std::unordered_map<std::string, std::filesystem::path> texturePaths;
    // Where a float parameter "Alpha" lives in the block (the frame reads it for every draw); -1 without.
    std::int32_t alphaOffset = -1;
    // The same pipeline with the plain variant of its pixel shader, which neither dithers nor dissolves and
    // so never discards, for the draws that need neither; unnamed when the pixel shader has no such
    // variant. The software rasteriser tests depth before shading only for a shader that cannot discard,
    // and runs the dither and the dissolve for every pixel whatever the material's values.
    PipelineState plainPipelineState;
    // Where a uint parameter "ShouldDither" lives in the block; -1 without.
    std::int32_t ditherOffset = -1;

private:
    bool Write(std::string_view name, std::type_index type, const void* value, std::size_t size);
};
