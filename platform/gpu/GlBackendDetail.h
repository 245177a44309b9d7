/*
 * Maps Direct3D-style enum values to GL constants and defines the bits that mark parts of the
 * emulated state as changed. The functions make no GL calls and keep no state, so they can be used
 * anywhere in the backend. Texture code chains two of them: NaturalDimension picks a view
 * dimension from the texture's description, and TargetOf turns that into the GL target. The enum
 * switches send values without a case of their own to the return after the switch, so an unmapped
 * value gives a usable constant, not an error.
 */
#pragma once
// What the three parts of the GL backend share: the dirty bits of the emulated state and the translations
// of Direct3D values into GL ones.
#include <glad/gl.h>

#include <cstdint>

#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/Resources.h"
#include "platform/gpu/States.h"

namespace Kiv::Gpu::GlDetail
{

// Bits 1 to 4 belong to the shader stages, which is why DirtyInput starts at bit 5. The values are
// combined with |, so a new flag needs a bit of its own.
enum DirtyBits : uint32_t
{
    DirtyShaders = 1u << 0,
    DirtyStage0 = 1u << 1,  // one bit per stage: 1..4
    DirtyInput = 1u << 5,
    DirtyRasterizer = 1u << 6,
    DirtyBlend = 1u << 7,
    DirtyDepth = 1u << 8,
    DirtyTargets = 1u << 9,
    DirtyViewports = 1u << 10,
    DirtyScissors = 1u << 11,
    DirtyUavs = 1u << 12,
};

// Stage 0 gives 0x2 and stage 3 gives 0x10. The stage must stay below 4: a shift by 4 would give
// 0x20, which is DirtyInput.
constexpr uint32_t StageBit(uint32_t stage)
{
    return DirtyStage0 << stage;
}

// Always leaves the switch by break and shares the final return. There is no default label, so a
// compiler can warn when a new enumerator lacks a case.
inline GLenum CompareFunc(ComparisonFunc f)
{
    switch (f)
    {
        case ComparisonFunc::Never:
            return GL_NEVER;
        case ComparisonFunc::Less:
            return GL_LESS;
        case ComparisonFunc::Equal:
            return GL_EQUAL;
        case ComparisonFunc::LessEqual:
            return GL_LEQUAL;
        case ComparisonFunc::Greater:
            return GL_GREATER;
        case ComparisonFunc::NotEqual:
            return GL_NOTEQUAL;
        case ComparisonFunc::GreaterEqual:
            return GL_GEQUAL;
        case ComparisonFunc::Always:
            break;
    }
    return GL_ALWAYS;
}

inline GLenum BlendFactorOf(Blend b)
{
    switch (b)
    {
        case Blend::Zero:
            return GL_ZERO;
        case Blend::One:
            return GL_ONE;
        case Blend::SrcColor:
            return GL_SRC_COLOR;
        case Blend::InvSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case Blend::SrcAlpha:
            return GL_SRC_ALPHA;
        case Blend::InvSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case Blend::DestAlpha:
            return GL_DST_ALPHA;
        case Blend::InvDestAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
        case Blend::DestColor:
            return GL_DST_COLOR;
        case Blend::InvDestColor:
            return GL_ONE_MINUS_DST_COLOR;
        case Blend::SrcAlphaSat:
            return GL_SRC_ALPHA_SATURATE;
        // GL uses the alpha of the constant colour when this factor is applied to alpha, so one
        // mapping serves both the colour and the alpha equation.
        case Blend::BlendFactor:
            return GL_CONSTANT_COLOR;
        case Blend::InvBlendFactor:
            return GL_ONE_MINUS_CONSTANT_COLOR;
    }
    return GL_ONE;
}

inline GLenum BlendOpOf(BlendOp op)
{
    switch (op)
    {
        // GL_FUNC_SUBTRACT computes source minus destination, and the reverse form destination
        // minus source.
        case BlendOp::Subtract:
            return GL_FUNC_SUBTRACT;
        case BlendOp::RevSubtract:
            return GL_FUNC_REVERSE_SUBTRACT;
        case BlendOp::Min:
            return GL_MIN;
        case BlendOp::Max:
            return GL_MAX;
        case BlendOp::Add:
            break;
    }
    return GL_FUNC_ADD;
}

inline GLenum StencilOpOf(StencilOp op)
{
    switch (op)
    {
        case StencilOp::Zero:
            return GL_ZERO;
        case StencilOp::Replace:
            return GL_REPLACE;
        // The Sat forms clamp and the plain forms wrap: with 8 stencil bits, incrementing 255
        // stays at 255 with GL_INCR and becomes 0 with GL_INCR_WRAP.
        case StencilOp::IncrSat:
            return GL_INCR;
        case StencilOp::DecrSat:
            return GL_DECR;
        case StencilOp::Invert:
            return GL_INVERT;
        case StencilOp::Incr:
            return GL_INCR_WRAP;
        case StencilOp::Decr:
            return GL_DECR_WRAP;
        case StencilOp::Keep:
            break;
    }
    return GL_KEEP;
}

inline GLenum AddressOf(AddressMode m)
{
    switch (m)
    {
        case AddressMode::Wrap:
            return GL_REPEAT;
        case AddressMode::Mirror:
            return GL_MIRRORED_REPEAT;
        case AddressMode::Border:
            return GL_CLAMP_TO_BORDER;
        case AddressMode::MirrorOnce:
            return GL_MIRROR_CLAMP_TO_EDGE;
        case AddressMode::Clamp:
            break;
    }
    return GL_CLAMP_TO_EDGE;
}

inline GLenum TopologyOf(PrimitiveTopology t)
{
    switch (t)
    {
        case PrimitiveTopology::PointList:
            return GL_POINTS;
        case PrimitiveTopology::LineList:
            return GL_LINES;
        case PrimitiveTopology::LineStrip:
            return GL_LINE_STRIP;
        case PrimitiveTopology::TriangleStrip:
            return GL_TRIANGLE_STRIP;
        case PrimitiveTopology::LineListAdj:
            return GL_LINES_ADJACENCY;
        case PrimitiveTopology::LineStripAdj:
            return GL_LINE_STRIP_ADJACENCY;
        case PrimitiveTopology::TriangleListAdj:
            return GL_TRIANGLES_ADJACENCY;
        case PrimitiveTopology::TriangleStripAdj:
            return GL_TRIANGLE_STRIP_ADJACENCY;
        // A topology without a case is drawn as a triangle list.
        default:
            break;
    }
    return GL_TRIANGLES;
}

inline GLenum TargetOf(ViewDimension d)
{
    switch (d)
    {
        case ViewDimension::Texture1D:
            return GL_TEXTURE_1D;
        case ViewDimension::Texture1DArray:
            return GL_TEXTURE_1D_ARRAY;
        case ViewDimension::Texture2DArray:
            return GL_TEXTURE_2D_ARRAY;
        case ViewDimension::Texture3D:
            return GL_TEXTURE_3D;
        case ViewDimension::TextureCube:
            return GL_TEXTURE_CUBE_MAP;
        case ViewDimension::TextureCubeArray:
            return GL_TEXTURE_CUBE_MAP_ARRAY;
        default:
            break;
    }
    return GL_TEXTURE_2D;
}

// The natural GL target of a texture (the dimension its own name is bound with).
inline ViewDimension NaturalDimension(const Texture& texture)
{
    const TextureDesc& d = texture.Desc();
    switch (d.dimension)
    {
        case TextureDimension::Texture1D:
            return d.arraySize > 1 ? ViewDimension::Texture1DArray : ViewDimension::Texture1D;
        case TextureDimension::Texture3D:
            return ViewDimension::Texture3D;
        case TextureDimension::Texture2D:
            break;
    }
    // arraySize counts faces for cubes, so 6 is a single cube and 12 is a cube array of two. This
    // test must come before the plain array test, or a single cube would be taken for a 2D array.
    if (texture.IsCube())
    {
        return d.arraySize > 6 ? ViewDimension::TextureCubeArray : ViewDimension::TextureCube;
    }
    return d.arraySize > 1 ? ViewDimension::Texture2DArray : ViewDimension::Texture2D;
}

// A cube map counts as layered because its faces are addressed like layers. 3D textures count too,
// so a caller that wants array slices has to exclude them, as ReadTexture does.
inline bool IsLayeredTarget(GLenum target)
{
    return target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_CUBE_MAP ||
           target == GL_TEXTURE_CUBE_MAP_ARRAY || target == GL_TEXTURE_3D || target == GL_TEXTURE_1D_ARRAY;
}

}  // namespace Kiv::Gpu::GlDetail
