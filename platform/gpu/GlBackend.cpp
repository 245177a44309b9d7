#include "platform/gpu/GlBackend.h"

#include <glad/gl.h>

#include <algorithm>
#include <cstring>

#include "platform/gpu/DeviceCore.h"
#include "platform/gpu/ErrorState.h"
#include "platform/gpu/FormatTable.h"
#include "platform/gpu/GlContext.h"
#include "platform/gpu/Resources.h"
#include "platform/gpu/Shader.h"
#include "platform/gpu/States.h"
#include "platform/gpu/Views.h"

namespace Kiv::Gpu
{

namespace
{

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

constexpr uint32_t StageBit(uint32_t stage)
{
    return DirtyStage0 << stage;
}

const RasterizerDesc defaultRasterizer{};
// Annotation texts longer than this are cut for GL (which refuses messages beyond its own limit); the
// in-memory trace keeps them whole.
constexpr uint32_t MaxAnnotationLength = 255;
const BlendDesc defaultBlend{};
const DepthStencilDesc defaultDepthStencil{};

void GLAD_API_PTR DebugCallback(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message,
                                const void* user)
{
    static_cast<GlBackend*>(const_cast<void*>(user))->OnDebugMessage(type, message);
}

GLenum CompareFunc(ComparisonFunc f)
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

GLenum BlendFactorOf(Blend b)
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
        case Blend::BlendFactor:
            return GL_CONSTANT_COLOR;
        case Blend::InvBlendFactor:
            return GL_ONE_MINUS_CONSTANT_COLOR;
    }
    return GL_ONE;
}

GLenum BlendOpOf(BlendOp op)
{
    switch (op)
    {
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

GLenum StencilOpOf(StencilOp op)
{
    switch (op)
    {
        case StencilOp::Zero:
            return GL_ZERO;
        case StencilOp::Replace:
            return GL_REPLACE;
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

GLenum AddressOf(AddressMode m)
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

GLenum TopologyOf(PrimitiveTopology t)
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
        default:
            break;
    }
    return GL_TRIANGLES;
}

GLenum TargetOf(ViewDimension d)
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
ViewDimension NaturalDimension(const Texture& texture)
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
    if (texture.IsCube())
    {
        return d.arraySize > 6 ? ViewDimension::TextureCubeArray : ViewDimension::TextureCube;
    }
    return d.arraySize > 1 ? ViewDimension::Texture2DArray : ViewDimension::Texture2D;
}

bool IsLayeredTarget(GLenum target)
{
    return target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_CUBE_MAP ||
           target == GL_TEXTURE_CUBE_MAP_ARRAY || target == GL_TEXTURE_3D || target == GL_TEXTURE_1D_ARRAY;
}

void SetSwizzle(GLuint texture, FormatSwizzle swizzle)
{
    if (swizzle == FormatSwizzle::AlphaOnly)
    {
        const GLint s[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
        glTextureParameteriv(texture, GL_TEXTURE_SWIZZLE_RGBA, s);
    }
    else if (swizzle == FormatSwizzle::OpaqueBgrx)
    {
        const GLint s[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ONE};
        glTextureParameteriv(texture, GL_TEXTURE_SWIZZLE_RGBA, s);
    }
}

GLenum ObjectIdentifier(ObjectKind kind)
{
    switch (kind)
    {
        case ObjectKind::Buffer:
            return GL_BUFFER;
        case ObjectKind::Texture:
        case ObjectKind::ShaderResourceView:
            return GL_TEXTURE;
        case ObjectKind::RenderTargetView:
        case ObjectKind::DepthStencilView:
            return GL_FRAMEBUFFER;
        case ObjectKind::Sampler:
            return GL_SAMPLER;
        case ObjectKind::Shader:
            return GL_PROGRAM;
        case ObjectKind::InputLayout:
            return GL_VERTEX_ARRAY;
        default:
            break;
    }
    return 0;
}

}  // namespace

GlBackend::GlBackend(DeviceCore* core, GlContext* context) : core_(core), context_(context) {}

GlBackend::~GlBackend()
{
    for (const FramebufferEntry& e : framebuffers_)
    {
        glDeleteFramebuffers(1, &e.fbo);
    }
    glDeleteProgramPipelines(1, &graphicsPipeline_);
    glDeleteProgramPipelines(1, &computePipeline_);
    glDeleteBuffers(1, &zeroUniformBuffer_);
    glDeleteTextures(static_cast<GLsizei>(zeroTextures_.size()), zeroTextures_.data());
    const GLuint textures[] = {zeroDepth2D_, zeroDepth2DArray_, zeroDepthCube_, zeroIntTexture_,
                               zeroUintTexture_};
    glDeleteTextures(5, textures);
    glDeleteSamplers(1, &defaultSampler_);
    glDeleteSamplers(1, &defaultShadowSampler_);
    glDeleteVertexArrays(1, &emptyVertexArray_);
    glDeleteFramebuffers(1, &emptyFramebuffer_);
    glDeleteFramebuffers(1, &presentFramebuffer_);
}

void GlBackend::OnDebugMessage(uint32_t type, const char* message)
{
    if (type == GL_DEBUG_TYPE_ERROR)
    {
        ++errorCount_;
        lastError_ = message;
    }
}

namespace
{
GLADapiproc LoadWithContext(void* user, const char* name)
{
    return reinterpret_cast<GLADapiproc>(static_cast<GlContext*>(user)->GetProcAddress(name));
}

GLuint MakeZeroTexture(GLenum target, GLenum internalFormat, GLenum format, GLenum type)
{
    GLuint texture = 0;
    glCreateTextures(target, 1, &texture);
    const uint32_t zeros[6 * 4] = {};
    switch (target)
    {
        case GL_TEXTURE_1D:
            glTextureStorage1D(texture, 1, internalFormat, 1);
            glTextureSubImage1D(texture, 0, 0, 1, format, type, zeros);
            break;
        case GL_TEXTURE_1D_ARRAY:
        case GL_TEXTURE_2D:
            glTextureStorage2D(texture, 1, internalFormat, 1, 1);
            glTextureSubImage2D(texture, 0, 0, 0, 1, 1, format, type, zeros);
            break;
        case GL_TEXTURE_CUBE_MAP:
            glTextureStorage2D(texture, 1, internalFormat, 1, 1);
            glTextureSubImage3D(texture, 0, 0, 0, 0, 1, 1, 6, format, type, zeros);
            break;
        case GL_TEXTURE_CUBE_MAP_ARRAY:
            glTextureStorage3D(texture, 1, internalFormat, 1, 1, 6);
            glTextureSubImage3D(texture, 0, 0, 0, 0, 1, 1, 6, format, type, zeros);
            break;
        default:  // 2D array, 3D
            glTextureStorage3D(texture, 1, internalFormat, 1, 1, 1);
            glTextureSubImage3D(texture, 0, 0, 0, 0, 1, 1, 1, format, type, zeros);
            break;
    }
    return texture;
}
}  // namespace

Result GlBackend::Initialise()
{
    if (gladLoadGLUserPtr(LoadWithContext, context_) == 0 || !GLAD_GL_VERSION_4_5)
    {
        return SetError(Result::DeviceLost, "OpenGL 4.5 core is not available");
    }
    if (GLAD_GL_KHR_debug || GLAD_GL_VERSION_4_3)
    {
        glEnable(GL_DEBUG_OUTPUT);
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageCallback(DebugCallback, this);
        glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_FALSE);
        glDebugMessageControl(GL_DONT_CARE, GL_DEBUG_TYPE_ERROR, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    }
    // Direct3D conventions: top-left origin, depth 0..1. Facing then matches Direct3D's without changes.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    GLint extensionCount = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensionCount);
    for (GLint i = 0; i < extensionCount; ++i)
    {
        const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (name != nullptr && (std::strcmp(name, "GL_EXT_texture_filter_anisotropic") == 0 ||
                                std::strcmp(name, "GL_ARB_texture_filter_anisotropic") == 0))
        {
            anisotropySupported_ = true;
        }
    }
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    glEnable(GL_FRAMEBUFFER_SRGB);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    glCreateProgramPipelines(1, &graphicsPipeline_);
    glCreateProgramPipelines(1, &computePipeline_);

    glCreateBuffers(1, &zeroUniformBuffer_);
    std::vector<uint8_t> zeros(MaxConstantBufferBytes, 0);
    glNamedBufferStorage(zeroUniformBuffer_, MaxConstantBufferBytes, zeros.data(), 0);

    const ViewDimension dims[] = {ViewDimension::Texture1D,       ViewDimension::Texture1DArray,
                                  ViewDimension::Texture2D,       ViewDimension::Texture2DArray,
                                  ViewDimension::Texture3D,       ViewDimension::TextureCube,
                                  ViewDimension::TextureCubeArray};
    for (ViewDimension d : dims)
    {
        zeroTextures_[static_cast<uint32_t>(d)] =
            MakeZeroTexture(TargetOf(d), GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    }
    zeroDepth2D_ = MakeZeroTexture(GL_TEXTURE_2D, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT);
    zeroDepth2DArray_ =
        MakeZeroTexture(GL_TEXTURE_2D_ARRAY, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT);
    zeroDepthCube_ =
        MakeZeroTexture(GL_TEXTURE_CUBE_MAP, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT);
    zeroIntTexture_ = MakeZeroTexture(GL_TEXTURE_2D, GL_RGBA32I, GL_RGBA_INTEGER, GL_INT);
    zeroUintTexture_ = MakeZeroTexture(GL_TEXTURE_2D, GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT);

    // Direct3D's default sampler: linear filtering, clamped addressing.
    glCreateSamplers(1, &defaultSampler_);
    glSamplerParameteri(defaultSampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glSamplerParameteri(defaultSampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(defaultSampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(defaultSampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(defaultSampler_, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glCreateSamplers(1, &defaultShadowSampler_);
    glSamplerParameteri(defaultShadowSampler_, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glSamplerParameteri(defaultShadowSampler_, GL_TEXTURE_COMPARE_FUNC, GL_NEVER);

    glCreateVertexArrays(1, &emptyVertexArray_);
    glCreateFramebuffers(1, &emptyFramebuffer_);
    glNamedFramebufferParameteri(emptyFramebuffer_, GL_FRAMEBUFFER_DEFAULT_WIDTH, 4096);
    glNamedFramebufferParameteri(emptyFramebuffer_, GL_FRAMEBUFFER_DEFAULT_HEIGHT, 4096);
    glCreateFramebuffers(1, &presentFramebuffer_);
    ResetState();
    return Result::Ok;
}

Result GlBackend::Materialise(Object& object)
{
    if (object.materialised)
    {
        return Result::Ok;
    }
    Result result = Result::Ok;
    switch (object.Kind())
    {
        case ObjectKind::Buffer:
            result = MaterialiseBuffer(static_cast<Buffer&>(object));
            break;
        case ObjectKind::Texture:
            result = MaterialiseTexture(static_cast<Texture&>(object));
            break;
        case ObjectKind::ShaderResourceView:
        case ObjectKind::RenderTargetView:
        case ObjectKind::DepthStencilView:
        case ObjectKind::UnorderedAccessView:
            result = MaterialiseView(static_cast<ResourceView&>(object));
            break;
        case ObjectKind::Sampler:
            result = MaterialiseSampler(static_cast<Sampler&>(object));
            break;
        case ObjectKind::Shader:
            result = MaterialiseShader(static_cast<Shader&>(object));
            break;
        case ObjectKind::InputLayout:
            result = MaterialiseInputLayout(static_cast<InputLayout&>(object));
            break;
        default:
            break;  // state objects are plain data, applied at draw time
    }
    object.materialised = true;
    const std::string name = object.DebugName();
    if (!name.empty())
    {
        ApplyDebugName(object, name);
    }
    return result;
}

Result GlBackend::MaterialiseBuffer(Buffer& buffer)
{
    const BufferDesc& desc = buffer.Desc();
    if (desc.usage == Usage::Staging)
    {
        return Result::Ok;  // staging memory stays on the CPU
    }
    GLuint name = 0;
    glCreateBuffers(1, &name);
    const void* data = buffer.cpuData.empty() ? nullptr : buffer.cpuData.data();
    if (desc.usage == Usage::Immutable)
    {
        glNamedBufferStorage(name, desc.byteWidth, data, 0);
    }
    else
    {
        glNamedBufferData(name, desc.byteWidth, data,
                          desc.usage == Usage::Dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    }
    buffer.cpuData.clear();
    buffer.cpuData.shrink_to_fit();
    buffer.backendName = name;
    return Result::Ok;
}

Result GlBackend::MaterialiseTexture(Texture& texture)
{
    const TextureDesc& desc = texture.Desc();
    if (desc.usage == Usage::Staging)
    {
        return Result::Ok;  // staging memory stays on the CPU (cpuData holds every subresource)
    }
    const FormatInfo& info = GetFormatInfo(texture.StorageFormat());
    const GLenum target = TargetOf(NaturalDimension(texture));
    GLuint name = 0;
    glCreateTextures(target, 1, &name);
    const GLsizei levels = static_cast<GLsizei>(desc.mipLevels);
    switch (target)
    {
        case GL_TEXTURE_1D:
            glTextureStorage1D(name, levels, info.glInternalFormat, desc.width);
            break;
        case GL_TEXTURE_1D_ARRAY:
            glTextureStorage2D(name, levels, info.glInternalFormat, desc.width, desc.arraySize);
            break;
        case GL_TEXTURE_2D:
        case GL_TEXTURE_CUBE_MAP:
            glTextureStorage2D(name, levels, info.glInternalFormat, desc.width, desc.height);
            break;
        case GL_TEXTURE_3D:
            glTextureStorage3D(name, levels, info.glInternalFormat, desc.width, desc.height, desc.depth);
            break;
        default:
            glTextureStorage3D(name, levels, info.glInternalFormat, desc.width, desc.height, desc.arraySize);
            break;
    }
    glTextureParameteri(name, GL_TEXTURE_MAX_LEVEL, levels - 1);
    SetSwizzle(name, info.swizzle);
    texture.backendName = name;
    if (!texture.cpuData.empty())
    {
        for (uint32_t sub = 0; sub < texture.SubresourceCount(); ++sub)
        {
            const uint32_t mip = sub % desc.mipLevels;
            const uint32_t pitch = RowPitchOf(desc.format, texture.MipWidth(mip));
            UploadSubresource(texture, sub, texture.cpuData.data() + texture.SubresourceOffset(sub), pitch,
                              pitch * RowCountOf(desc.format, texture.MipHeight(mip)));
        }
        texture.cpuData.clear();
        texture.cpuData.shrink_to_fit();
    }
    return Result::Ok;
}

void GlBackend::UploadSubresource(Texture& texture, uint32_t subresource, const uint8_t* data,
                                  uint32_t rowPitch, uint32_t depthPitch)
{
    const TextureDesc& desc = texture.Desc();
    const FormatInfo& info = GetFormatInfo(texture.StorageFormat());
    const FormatInfo& dataInfo = GetFormatInfo(desc.format);
    const uint32_t mip = subresource % desc.mipLevels;
    const uint32_t slice = subresource / desc.mipLevels;
    const uint32_t w = texture.MipWidth(mip);
    const uint32_t h = texture.MipHeight(mip);
    const uint32_t d = texture.MipDepth(mip);
    const uint32_t tight = RowPitchOf(desc.format, w);
    const uint32_t rows = RowCountOf(desc.format, h);
    // Repack to tight rows when the caller's pitch has padding.
    std::vector<uint8_t> packed;
    if (rowPitch != tight || (d > 1 && depthPitch != tight * rows))
    {
        packed.resize(static_cast<size_t>(tight) * rows * d);
        for (uint32_t z = 0; z < d; ++z)
        {
            for (uint32_t y = 0; y < rows; ++y)
            {
                std::memcpy(&packed[(static_cast<size_t>(z) * rows + y) * tight],
                            data + static_cast<size_t>(z) * depthPitch + static_cast<size_t>(y) * rowPitch,
                            tight);
            }
        }
        data = packed.data();
    }
    const GLenum target = TargetOf(NaturalDimension(texture));
    const GLsizei bytes = static_cast<GLsizei>(tight * rows * d);
    const GLint level = static_cast<GLint>(mip);
    if (dataInfo.IsCompressed())
    {
        if (target == GL_TEXTURE_2D)
        {
            glCompressedTextureSubImage2D(texture.backendName, level, 0, 0, w, h, info.glInternalFormat,
                                          bytes, data);
        }
        else
        {
            glCompressedTextureSubImage3D(texture.backendName, level, 0, 0, slice, w, h, 1,
                                          info.glInternalFormat, bytes, data);
        }
        return;
    }
    switch (target)
    {
        case GL_TEXTURE_1D:
            glTextureSubImage1D(texture.backendName, level, 0, w, info.glFormat, info.glType, data);
            break;
        case GL_TEXTURE_1D_ARRAY:
            glTextureSubImage2D(texture.backendName, level, 0, slice, w, 1, info.glFormat, info.glType, data);
            break;
        case GL_TEXTURE_2D:
            glTextureSubImage2D(texture.backendName, level, 0, 0, w, h, info.glFormat, info.glType, data);
            break;
        case GL_TEXTURE_3D:
            glTextureSubImage3D(texture.backendName, level, 0, 0, 0, w, h, d, info.glFormat, info.glType,
                                data);
            break;
        default:
            glTextureSubImage3D(texture.backendName, level, 0, 0, slice, w, h, 1, info.glFormat, info.glType,
                                data);
            break;
    }
}

Result GlBackend::MaterialiseView(ResourceView& view)
{
    Texture* texture = view.GetTexture();
    if (texture == nullptr)
    {
        return Result::Ok;
    }
    const ViewDesc& desc = view.Desc();
    const TextureDesc& tdesc = texture->Desc();
    const ViewDimension natural = NaturalDimension(*texture);
    const FormatInfo& storage = GetFormatInfo(texture->StorageFormat());
    const FormatInfo& viewInfo = GetFormatInfo(desc.format);
    const uint32_t slices = tdesc.dimension == TextureDimension::Texture3D ? 1 : tdesc.arraySize;
    const bool fullRange = desc.mostDetailedMip == 0 && desc.mipLevels == tdesc.mipLevels &&
                           desc.firstArraySlice == 0 && desc.arraySize == slices;
    // Depth textures are always viewed through their own storage format.
    const GLenum internal = storage.IsDepth() ? storage.glInternalFormat : viewInfo.glInternalFormat;

    if (view.Kind() == ObjectKind::ShaderResourceView)
    {
        if (desc.dimension == natural && internal == storage.glInternalFormat && fullRange &&
            viewInfo.swizzle == storage.swizzle)
        {
            return Result::Ok;  // the texture itself serves
        }
        GLuint name = 0;
        glGenTextures(1, &name);
        const uint32_t layerCount = desc.dimension == ViewDimension::Texture3D ? 1 : desc.arraySize;
        glTextureView(name, TargetOf(desc.dimension), texture->backendName, internal, desc.mostDetailedMip,
                      desc.mipLevels, desc.firstArraySlice, layerCount);
        SetSwizzle(name, viewInfo.swizzle);
        view.backendName = name;
        return Result::Ok;
    }
    if (view.Kind() == ObjectKind::UnorderedAccessView)
    {
        return Result::Ok;  // bound as an image at dispatch time
    }
    // Render-target and depth views: a framebuffer holding just this view, used for clears. A sub-range of
    // the slices of a layered texture is attached through a texture view over that range.
    if (!fullRange && desc.arraySize > 1)
    {
        GLuint name = 0;
        glGenTextures(1, &name);
        glTextureView(name, GL_TEXTURE_2D_ARRAY, texture->backendName, storage.glInternalFormat,
                      desc.mostDetailedMip, 1, desc.firstArraySlice, desc.arraySize);
        view.backendName2 = name;
    }
    GLuint fbo = 0;
    glCreateFramebuffers(1, &fbo);
    view.backendName = fbo;
    if (view.Kind() == ObjectKind::RenderTargetView)
    {
        Attach(fbo, GL_COLOR_ATTACHMENT0, view);
    }
    else
    {
        Attach(fbo,
               storage.kind == FormatKind::DepthStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
               view);
        glNamedFramebufferDrawBuffer(fbo, GL_NONE);
    }
    return Result::Ok;
}

void GlBackend::Attach(uint32_t fbo, uint32_t attachment, const ResourceView& view)
{
    const Texture* texture = view.GetTexture();
    const ViewDesc& desc = view.Desc();
    if (view.backendName2 != 0)
    {
        glNamedFramebufferTexture(fbo, attachment, view.backendName2, 0);
        return;
    }
    const GLenum target = TargetOf(NaturalDimension(*texture));
    const bool layeredTexture = IsLayeredTarget(target);
    if (!layeredTexture)
    {
        glNamedFramebufferTexture(fbo, attachment, texture->backendName, desc.mostDetailedMip);
    }
    else if (desc.arraySize == 1)
    {
        glNamedFramebufferTextureLayer(fbo, attachment, texture->backendName, desc.mostDetailedMip,
                                       desc.firstArraySlice);
    }
    else
    {
        glNamedFramebufferTexture(fbo, attachment, texture->backendName, desc.mostDetailedMip);
    }
}

Result GlBackend::MaterialiseSampler(Sampler& sampler)
{
    const SamplerDesc& d = sampler.GetDesc();
    GLuint name = 0;
    glCreateSamplers(1, &name);
    const uint32_t filter = static_cast<uint32_t>(d.filter);
    const bool minLinear = (filter & 0x10) != 0 || (filter & 0x40) != 0;
    const bool magLinear = (filter & 0x04) != 0 || (filter & 0x40) != 0;
    const bool mipLinear = (filter & 0x01) != 0 || (filter & 0x40) != 0;
    glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER,
                        minLinear ? (mipLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                  : (mipLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST));
    glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(name, GL_TEXTURE_WRAP_S, AddressOf(d.addressU));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_T, AddressOf(d.addressV));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_R, AddressOf(d.addressW));
    glSamplerParameterf(name, GL_TEXTURE_LOD_BIAS, d.mipLodBias);
    glSamplerParameterf(name, GL_TEXTURE_MIN_LOD, std::max(d.minLod, -1000.0f));
    glSamplerParameterf(name, GL_TEXTURE_MAX_LOD, std::min(d.maxLod, 1000.0f));
    glSamplerParameterfv(name, GL_TEXTURE_BORDER_COLOR, d.borderColor);
    if ((filter & 0x40) != 0 && anisotropySupported_)
    {
        constexpr GLenum TextureMaxAnisotropy = 0x84FE;  // core only from 4.6
        glSamplerParameterf(name, TextureMaxAnisotropy, static_cast<float>(std::max(1u, d.maxAnisotropy)));
    }
    if ((filter & 0x80) != 0)
    {
        glSamplerParameteri(name, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glSamplerParameteri(name, GL_TEXTURE_COMPARE_FUNC, CompareFunc(d.comparisonFunc));
    }
    sampler.backendName = name;
    return Result::Ok;
}

Result GlBackend::MaterialiseShader(Shader& shader)
{
    static const GLenum types[] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, GL_GEOMETRY_SHADER,
                                   GL_COMPUTE_SHADER};
    const char* source = shader.Glsl().c_str();
    const GLuint program = glCreateShaderProgramv(types[static_cast<uint32_t>(shader.Stage())], 1, &source);
    GLint linked = GL_FALSE;
    if (program != 0)
    {
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
    }
    if (linked != GL_TRUE)
    {
        std::string log = "the driver refused the shader";
        if (program != 0)
        {
            GLint length = 0;
            glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
            if (length > 1)
            {
                log.assign(static_cast<size_t>(length), '\0');
                glGetProgramInfoLog(program, length, nullptr, log.data());
                log.resize(static_cast<size_t>(length - 1));
            }
            glDeleteProgram(program);
        }
        shader.SetInfoLog(log);
        return SetError(Result::CompileFailed, log);
    }
    const ShaderReflection& r = shader.Reflection();
    const uint32_t blockBase = UniformBlockBase(shader.Stage());
    for (const ShaderConstantBufferUse& cb : r.constantBuffers)
    {
        const GLuint index = glGetUniformBlockIndex(program, cb.blockName.c_str());
        if (index != GL_INVALID_INDEX)
        {
            glUniformBlockBinding(program, index, blockBase + cb.reg);
        }
    }
    for (const ShaderTextureUse& t : r.textures)
    {
        const GLint location = glGetUniformLocation(program, t.uniformName.c_str());
        if (location >= 0)
        {
            glProgramUniform1i(program, location, static_cast<GLint>(t.unit));
        }
    }
    for (const ShaderImageUse& image : r.images)
    {
        const GLint location = glGetUniformLocation(program, image.uniformName.c_str());
        if (location >= 0)
        {
            glProgramUniform1i(program, location, static_cast<GLint>(image.reg));
        }
    }
    shader.backendName = program;
    return Result::Ok;
}

Result GlBackend::MaterialiseInputLayout(InputLayout& layout)
{
    GLuint vao = 0;
    glCreateVertexArrays(1, &vao);
    for (const InputAttribute& a : layout.Attributes())
    {
        glEnableVertexArrayAttrib(vao, a.location);
        if (a.format->integer)
        {
            glVertexArrayAttribIFormat(vao, a.location, static_cast<GLint>(a.format->components),
                                       a.format->glAttribType, a.offset);
        }
        else
        {
            glVertexArrayAttribFormat(vao, a.location, static_cast<GLint>(a.format->components),
                                      a.format->glAttribType, a.format->normalized ? GL_TRUE : GL_FALSE,
                                      a.offset);
        }
        glVertexArrayAttribBinding(vao, a.location, a.slot);
        glVertexArrayBindingDivisor(vao, a.slot, a.divisor);
    }
    layout.backendName = vao;
    return Result::Ok;
}

void GlBackend::Forget(uint32_t textureName, uint32_t bufferName, uint32_t samplerName)
{
    for (auto& t : boundTextures_)
    {
        if (textureName != 0 && t == textureName)
        {
            t = ~0u;
        }
    }
    for (auto& b : boundUniformBuffers_)
    {
        if (bufferName != 0 && b == bufferName)
        {
            b = ~0u;
        }
    }
    for (auto& s : boundSamplers_)
    {
        if (samplerName != 0 && s == samplerName)
        {
            s = ~0u;
        }
    }
}

void GlBackend::Release(ObjectKind kind, uint32_t name, uint32_t name2, uint64_t id)
{
    switch (kind)
    {
        case ObjectKind::Buffer:
            Forget(0, name, 0);
            glDeleteBuffers(1, &name);
            dirty_ |= DirtyInput;
            break;
        case ObjectKind::Texture:
        case ObjectKind::ShaderResourceView:
            Forget(name, 0, 0);
            if (name != 0)
            {
                glDeleteTextures(1, &name);
            }
            break;
        case ObjectKind::RenderTargetView:
        case ObjectKind::DepthStencilView:
        {
            glDeleteFramebuffers(1, &name);
            if (name2 != 0)
            {
                glDeleteTextures(1, &name2);
            }
            for (size_t i = 0; i < framebuffers_.size();)
            {
                const auto& ids = framebuffers_[i].ids;
                if (std::find(ids.begin(), ids.end(), id) != ids.end())
                {
                    if (currentFramebuffer_ == framebuffers_[i].fbo)
                    {
                        currentFramebuffer_ = ~0u;
                        dirty_ |= DirtyTargets;
                    }
                    glDeleteFramebuffers(1, &framebuffers_[i].fbo);
                    framebuffers_[i] = framebuffers_.back();
                    framebuffers_.pop_back();
                }
                else
                {
                    ++i;
                }
            }
            break;
        }
        case ObjectKind::Sampler:
            Forget(0, 0, name);
            glDeleteSamplers(1, &name);
            break;
        case ObjectKind::Shader:
            for (auto& s : pipelineShaders_)
            {
                if (s != nullptr && s->backendName == name)
                {
                    s = nullptr;
                }
            }
            glDeleteProgram(name);
            dirty_ |= DirtyShaders;
            break;
        case ObjectKind::InputLayout:
            if (currentVertexArray_ == name)
            {
                currentVertexArray_ = ~0u;
            }
            glDeleteVertexArrays(1, &name);
            dirty_ |= DirtyInput;
            break;
        default:
            break;
    }
}

void GlBackend::ApplyDebugName(Object& object, const std::string& name)
{
    const GLenum identifier = ObjectIdentifier(object.Kind());
    GLuint glName = object.backendName;
    if (object.Kind() == ObjectKind::ShaderResourceView && glName == 0)
    {
        return;  // the view is its texture, which carries the texture's own label
    }
    if (identifier == 0 || glName == 0)
    {
        return;
    }
    glObjectLabel(identifier, glName, static_cast<GLsizei>(std::min<size_t>(name.size(), 255)), name.data());
}

void GlBackend::ResetState()
{
    state_ = State{};
    dirty_ = ~0u;
}

void GlBackend::SaveState()
{
    saved_ = state_;
}

void GlBackend::RestoreState()
{
    state_ = saved_;
    dirty_ = ~0u;
}

void GlBackend::CloseOpenAnnotations(uint32_t depthToKeep)
{
    while (annotationDepth_ > depthToKeep)
    {
        Command c;
        c.type = CommandType::EndEvent;
        ExecuteOne(c);
    }
}

void GlBackend::Flush()
{
    glFlush();
}

}  // namespace Kiv::Gpu

namespace Kiv::Gpu
{

void GlBackend::Execute(const Command* commands, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        ExecuteOne(commands[i]);
    }
    core_->stats.commandsExecuted += count;
}

void GlBackend::ExecuteOne(const Command& c)
{
    switch (c.type)
    {
        case CommandType::SetInputLayout:
            state_.layout = static_cast<InputLayout*>(c.object);
            dirty_ |= DirtyInput;
            break;
        case CommandType::SetTopology:
            state_.topology = static_cast<PrimitiveTopology>(c.a);
            break;
        case CommandType::SetVertexBuffers:
        {
            const auto* bindings = static_cast<const VertexBufferBinding*>(c.data);
            for (uint32_t i = 0; i < c.count; ++i)
            {
                state_.vertexBuffers[c.start + i] = bindings[i];
            }
            dirty_ |= DirtyInput;
            break;
        }
        case CommandType::SetIndexBuffer:
            state_.indexBuffer = static_cast<Buffer*>(c.object);
            state_.indexFormat = static_cast<Format>(c.a);
            state_.indexOffset = c.b;
            dirty_ |= DirtyInput;
            break;
        case CommandType::SetShader:
            state_.stages[c.stage].shader = static_cast<Shader*>(c.object);
            dirty_ |= DirtyShaders | StageBit(c.stage);
            break;
        case CommandType::SetConstantBuffers:
        {
            auto* const* buffers = static_cast<Buffer* const*>(c.data);
            for (uint32_t i = 0; i < c.count; ++i)
            {
                state_.stages[c.stage].constantBuffers[c.start + i] =
                    buffers != nullptr ? buffers[i] : nullptr;
            }
            dirty_ |= StageBit(c.stage);
            break;
        }
        case CommandType::SetShaderResources:
        {
            auto* const* views = static_cast<ShaderResourceView* const*>(c.data);
            for (uint32_t i = 0; i < c.count; ++i)
            {
                state_.stages[c.stage].resources[c.start + i] = views != nullptr ? views[i] : nullptr;
            }
            dirty_ |= StageBit(c.stage);
            break;
        }
        case CommandType::SetSamplers:
        {
            auto* const* samplers = static_cast<Sampler* const*>(c.data);
            for (uint32_t i = 0; i < c.count; ++i)
            {
                state_.stages[c.stage].samplers[c.start + i] = samplers != nullptr ? samplers[i] : nullptr;
            }
            dirty_ |= StageBit(c.stage);
            break;
        }
        case CommandType::SetUnorderedAccessViews:
        {
            auto* const* views = static_cast<UnorderedAccessView* const*>(c.data);
            for (uint32_t i = 0; i < c.count; ++i)
            {
                state_.uavs[c.start + i] = views != nullptr ? views[i] : nullptr;
            }
            dirty_ |= DirtyUavs;
            break;
        }
        case CommandType::SetRasterizerState:
            state_.rasterizer = static_cast<RasterizerState*>(c.object);
            dirty_ |= DirtyRasterizer;
            break;
        case CommandType::SetViewports:
            state_.viewportCount = c.count;
            std::memcpy(state_.viewports.data(), c.data, sizeof(Viewport) * c.count);
            dirty_ |= DirtyViewports;
            break;
        case CommandType::SetScissorRects:
            state_.scissorCount = c.count;
            std::memcpy(state_.scissors.data(), c.data, sizeof(Rect) * c.count);
            dirty_ |= DirtyScissors;
            break;
        case CommandType::SetBlendState:
            state_.blend = static_cast<BlendState*>(c.object);
            std::memcpy(state_.blendFactor, c.f, sizeof(c.f));
            state_.sampleMask = c.a;
            dirty_ |= DirtyBlend;
            break;
        case CommandType::SetDepthStencilState:
            state_.depthStencil = static_cast<DepthStencilState*>(c.object);
            state_.stencilRef = c.a;
            dirty_ |= DirtyDepth;
            break;
        case CommandType::SetRenderTargets:
        {
            auto* const* views = static_cast<RenderTargetView* const*>(c.data);
            state_.renderTargets.fill(nullptr);
            for (uint32_t i = 0; i < c.count; ++i)
            {
                state_.renderTargets[i] = views != nullptr ? views[i] : nullptr;
            }
            state_.renderTargetCount = c.count;
            state_.depthView = static_cast<DepthStencilView*>(c.object);
            dirty_ |= DirtyTargets;
            break;
        }
        case CommandType::ClearRenderTargetView:
            ClearRenderTarget(*static_cast<RenderTargetView*>(c.object), c.f);
            break;
        case CommandType::ClearDepthStencilView:
            ClearDepthStencil(*static_cast<DepthStencilView*>(c.object), c.a, c.f[0], c.b);
            break;
        case CommandType::Draw:
        case CommandType::DrawInstanced:
        case CommandType::DrawIndexed:
        case CommandType::DrawIndexedInstanced:
        {
            if (!PrepareDraw())
            {
                ++core_->stats.skippedDraws;
                break;
            }
            ++core_->stats.draws;
            const GLenum mode = TopologyOf(state_.topology);
            if (c.type == CommandType::Draw)
            {
                glDrawArrays(mode, static_cast<GLint>(c.b), static_cast<GLsizei>(c.a));
            }
            else if (c.type == CommandType::DrawInstanced)
            {
                glDrawArraysInstancedBaseInstance(mode, static_cast<GLint>(c.c), static_cast<GLsizei>(c.a),
                                                  static_cast<GLsizei>(c.b), c.d);
            }
            else
            {
                const bool wide = state_.indexFormat == Format::R32_Uint;
                const GLenum type = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
                const uintptr_t first = c.type == CommandType::DrawIndexed ? c.b : c.c;
                const auto* offset =
                    reinterpret_cast<const void*>(state_.indexOffset + first * (wide ? 4u : 2u));
                if (c.type == CommandType::DrawIndexed)
                {
                    glDrawElementsBaseVertex(mode, static_cast<GLsizei>(c.a), type, offset,
                                             static_cast<GLint>(c.c));
                }
                else
                {
                    glDrawElementsInstancedBaseVertexBaseInstance(mode, static_cast<GLsizei>(c.a), type,
                                                                  offset, static_cast<GLsizei>(c.b),
                                                                  static_cast<GLint>(c.d), c.start);
                }
            }
            break;
        }
        case CommandType::Dispatch:
            if (!PrepareDispatch())
            {
                ++core_->stats.skippedDraws;
                break;
            }
            ++core_->stats.dispatches;
            glDispatchCompute(c.a, c.b, c.c);
            // What a compute shader wrote is read next by draws, samples, copies or clears.
            glMemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT | GL_TEXTURE_FETCH_BARRIER_BIT |
                            GL_FRAMEBUFFER_BARRIER_BIT | GL_TEXTURE_UPDATE_BARRIER_BIT |
                            GL_UNIFORM_BARRIER_BIT);
            break;
        case CommandType::UpdateBuffer:
            UpdateBuffer(*static_cast<Buffer*>(c.object), c.a, c.b, c.data, c.d != 0);
            break;
        case CommandType::UpdateTexture:
        {
            auto& texture = *static_cast<Texture*>(c.object);
            UploadSubresource(texture, c.a, static_cast<const uint8_t*>(c.data), c.b, c.c);
            break;
        }
        case CommandType::CopyResource:
            CopyResource(*static_cast<Resource*>(c.object),
                         *static_cast<Resource*>(static_cast<Object*>(const_cast<void*>(c.data))));
            break;
        case CommandType::GenerateMips:
        {
            auto* view = static_cast<ShaderResourceView*>(c.object);
            glGenerateTextureMipmap(view->backendName != 0 ? view->backendName
                                                           : view->GetTexture()->backendName);
            break;
        }
        case CommandType::BeginEvent:
            if (annotationDepth_ < 64)
            {
                glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0,
                                 static_cast<GLsizei>(std::min(c.a, MaxAnnotationLength)),
                                 static_cast<const char*>(c.data));
            }
            ++annotationDepth_;
            if (core_->traceEnabled)
            {
                core_->Note("begin " + std::string(static_cast<const char*>(c.data), c.a));
            }
            break;
        case CommandType::EndEvent:
            if (annotationDepth_ == 0)
            {
                break;  // unbalanced end: nothing is open
            }
            --annotationDepth_;
            if (annotationDepth_ < 64)
            {
                glPopDebugGroup();
            }
            core_->Note("end");
            break;
        case CommandType::SetMarker:
            glDebugMessageInsert(
                GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 0, GL_DEBUG_SEVERITY_NOTIFICATION,
                static_cast<GLsizei>(std::min(c.a, MaxAnnotationLength)), static_cast<const char*>(c.data));
            if (core_->traceEnabled)
            {
                core_->Note("marker " + std::string(static_cast<const char*>(c.data), c.a));
            }
            break;
        case CommandType::ClearState:
            ResetState();
            break;
    }
}

void GlBackend::UpdateBuffer(Buffer& buffer, uint32_t offset, uint32_t size, const void* data, bool discard)
{
    if (buffer.Desc().usage == Usage::Staging)
    {
        std::memcpy(buffer.cpuData.data() + offset, data, size);
        return;
    }
    if (discard && offset == 0 && size == buffer.Desc().byteWidth)
    {
        // Orphan and refill: draws already issued keep reading the previous contents.
        glNamedBufferData(buffer.backendName, size, data, GL_STREAM_DRAW);
    }
    else
    {
        glNamedBufferSubData(buffer.backendName, offset, size, data);
    }
}

void GlBackend::CopyResource(Resource& destination, Resource& source)
{
    if (destination.Kind() == ObjectKind::Buffer)
    {
        auto& dst = static_cast<Buffer&>(destination);
        auto& src = static_cast<Buffer&>(source);
        const uint32_t size = dst.Desc().byteWidth;
        const bool dstCpu = dst.Desc().usage == Usage::Staging;
        const bool srcCpu = src.Desc().usage == Usage::Staging;
        if (dstCpu && srcCpu)
        {
            dst.cpuData = src.cpuData;
        }
        else if (dstCpu)
        {
            glGetNamedBufferSubData(src.backendName, 0, size, dst.cpuData.data());
        }
        else if (srcCpu)
        {
            glNamedBufferSubData(dst.backendName, 0, size, src.cpuData.data());
        }
        else
        {
            glCopyNamedBufferSubData(src.backendName, dst.backendName, 0, 0, size);
        }
        return;
    }
    auto& dst = static_cast<Texture&>(destination);
    auto& src = static_cast<Texture&>(source);
    const bool dstCpu = dst.Desc().usage == Usage::Staging;
    const bool srcCpu = src.Desc().usage == Usage::Staging;
    for (uint32_t sub = 0; sub < dst.SubresourceCount(); ++sub)
    {
        const uint32_t mip = sub % dst.Desc().mipLevels;
        const uint32_t offset = dst.SubresourceOffset(sub);
        const uint32_t pitch = RowPitchOf(dst.Desc().format, dst.MipWidth(mip));
        if (dstCpu && srcCpu)
        {
            dst.cpuData = src.cpuData;
            break;
        }
        if (dstCpu)
        {
            std::vector<uint8_t> bytes;
            ReadTexture(src, sub, &bytes);
            std::memcpy(dst.cpuData.data() + offset, bytes.data(),
                        std::min<size_t>(bytes.size(), dst.SubresourceBytes(sub)));
        }
        else if (srcCpu)
        {
            UploadSubresource(dst, sub, src.cpuData.data() + offset, pitch,
                              pitch * RowCountOf(dst.Desc().format, dst.MipHeight(mip)));
        }
        else
        {
            const GLenum srcTarget = TargetOf(NaturalDimension(src));
            const GLenum dstTarget = TargetOf(NaturalDimension(dst));
            const uint32_t slice = sub / dst.Desc().mipLevels;
            glCopyImageSubData(src.backendName, srcTarget, static_cast<GLint>(mip), 0, 0,
                               static_cast<GLint>(slice), dst.backendName, dstTarget, static_cast<GLint>(mip),
                               0, 0, static_cast<GLint>(slice), dst.MipWidth(mip), dst.MipHeight(mip),
                               dst.MipDepth(mip));
        }
    }
}

void GlBackend::ClearRenderTarget(RenderTargetView& view, const float color[4])
{
    // Clears ignore the scissor and the write masks, as in Direct3D.
    glDisable(GL_SCISSOR_TEST);
    glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    dirty_ |= DirtyRasterizer | DirtyBlend;
    const FormatInfo& info = GetFormatInfo(view.Desc().format);
    if (info.kind == FormatKind::Uint)
    {
        const GLuint v[4] = {static_cast<GLuint>(color[0]), static_cast<GLuint>(color[1]),
                             static_cast<GLuint>(color[2]), static_cast<GLuint>(color[3])};
        glClearNamedFramebufferuiv(view.backendName, GL_COLOR, 0, v);
    }
    else if (info.kind == FormatKind::Sint)
    {
        const GLint v[4] = {static_cast<GLint>(color[0]), static_cast<GLint>(color[1]),
                            static_cast<GLint>(color[2]), static_cast<GLint>(color[3])};
        glClearNamedFramebufferiv(view.backendName, GL_COLOR, 0, v);
    }
    else
    {
        glClearNamedFramebufferfv(view.backendName, GL_COLOR, 0, color);
    }
}

void GlBackend::ClearDepthStencil(DepthStencilView& view, uint32_t flags, float depth, uint32_t stencil)
{
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    dirty_ |= DirtyRasterizer | DirtyDepth;
    const bool hasStencil =
        GetFormatInfo(view.GetTexture()->StorageFormat()).kind == FormatKind::DepthStencil;
    const bool clearDepth = (flags & ClearFlags::Depth) != 0;
    const bool clearStencil = (flags & ClearFlags::Stencil) != 0 && hasStencil;
    const auto s = static_cast<GLint>(stencil);
    if (clearDepth && clearStencil)
    {
        glClearNamedFramebufferfi(view.backendName, GL_DEPTH_STENCIL, 0, depth, s);
    }
    else if (clearDepth)
    {
        glClearNamedFramebufferfv(view.backendName, GL_DEPTH, 0, &depth);
    }
    else if (clearStencil)
    {
        glClearNamedFramebufferiv(view.backendName, GL_STENCIL, 0, &s);
    }
}

}  // namespace Kiv::Gpu

namespace Kiv::Gpu
{

void GlBackend::BindPipeline(uint32_t pipeline)
{
    if (boundPipeline_ != pipeline)
    {
        glBindProgramPipeline(pipeline);
        boundPipeline_ = pipeline;
    }
}

uint32_t GlBackend::StandInTexture(const ShaderTextureUse& use) const
{
    if (use.shadow)
    {
        if (use.dimension == ViewDimension::TextureCube)
        {
            return zeroDepthCube_;
        }
        return use.dimension == ViewDimension::Texture2DArray ? zeroDepth2DArray_ : zeroDepth2D_;
    }
    if (use.integer)
    {
        return use.unsignedInteger ? zeroUintTexture_ : zeroIntTexture_;
    }
    return zeroTextures_[static_cast<uint32_t>(use.dimension)];
}

void GlBackend::BindStageResources(ShaderStage stage)
{
    const StageSlots& slots = state_.stages[static_cast<uint32_t>(stage)];
    const Shader* shader = slots.shader;
    if (shader == nullptr)
    {
        return;
    }
    const ShaderReflection& r = shader->Reflection();
    const uint32_t blockBase = UniformBlockBase(stage);
    for (const ShaderConstantBufferUse& cb : r.constantBuffers)
    {
        const Buffer* buffer = slots.constantBuffers[cb.reg];
        const GLuint name = buffer != nullptr ? buffer->backendName : zeroUniformBuffer_;
        const uint32_t point = blockBase + cb.reg;
        if (boundUniformBuffers_[point] != name)
        {
            glBindBufferBase(GL_UNIFORM_BUFFER, point, name);
            boundUniformBuffers_[point] = name;
        }
    }
    for (const ShaderTextureUse& t : r.textures)
    {
        const ShaderResourceView* view = slots.resources[t.textureReg];
        GLuint name = 0;
        if (view != nullptr && view->GetTexture() != nullptr && view->Desc().dimension == t.dimension)
        {
            // A view whose kind the shader cannot sample (colour through a shadow sampler, float through
            // an integer sampler) reads the stand-in instead of undefined values.
            const FormatInfo& storage = GetFormatInfo(view->GetTexture()->StorageFormat());
            const bool isUint = storage.kind == FormatKind::Uint;
            const bool isSint = storage.kind == FormatKind::Sint;
            const bool kindMatches = t.integer ? (t.unsignedInteger ? isUint : isSint) : !(isUint || isSint);
            if (kindMatches && !(t.shadow && !storage.IsDepth()))
            {
                name = view->backendName != 0 ? view->backendName : view->GetTexture()->backendName;
            }
        }
        if (name == 0)
        {
            name = StandInTexture(t);
        }
        if (boundTextures_[t.unit] != name)
        {
            glBindTextureUnit(t.unit, name);
            boundTextures_[t.unit] = name;
        }
        const Sampler* sampler = t.samplerReg != NoSamplerRegister ? slots.samplers[t.samplerReg] : nullptr;
        const GLuint samplerName =
            sampler != nullptr ? sampler->backendName : (t.shadow ? defaultShadowSampler_ : defaultSampler_);
        if (boundSamplers_[t.unit] != samplerName)
        {
            glBindSampler(t.unit, samplerName);
            boundSamplers_[t.unit] = samplerName;
        }
    }
}

void GlBackend::ApplyRasterizer()
{
    const RasterizerDesc& d = state_.rasterizer != nullptr ? state_.rasterizer->GetDesc() : defaultRasterizer;
    if (d.cullMode == CullMode::None)
    {
        glDisable(GL_CULL_FACE);
    }
    else
    {
        glEnable(GL_CULL_FACE);
        glCullFace(d.cullMode == CullMode::Front ? GL_FRONT : GL_BACK);
    }
    glFrontFace(d.frontCounterClockwise ? GL_CCW : GL_CW);
    glPolygonMode(GL_FRONT_AND_BACK, d.fillMode == FillMode::Wireframe ? GL_LINE : GL_FILL);
    if (d.depthBias != 0 || d.slopeScaledDepthBias != 0.0f)
    {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glEnable(GL_POLYGON_OFFSET_LINE);
        glEnable(GL_POLYGON_OFFSET_POINT);
        glPolygonOffset(d.slopeScaledDepthBias, static_cast<float>(d.depthBias));
    }
    else
    {
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_POLYGON_OFFSET_LINE);
        glDisable(GL_POLYGON_OFFSET_POINT);
    }
    if (d.depthClipEnable)
    {
        glDisable(GL_DEPTH_CLAMP);
    }
    else
    {
        glEnable(GL_DEPTH_CLAMP);
    }
    if (d.scissorEnable)
    {
        glEnable(GL_SCISSOR_TEST);
    }
    else
    {
        glDisable(GL_SCISSOR_TEST);
    }
}

void GlBackend::ApplyBlend()
{
    const BlendDesc& d = state_.blend != nullptr ? state_.blend->GetDesc() : defaultBlend;
    if (d.alphaToCoverageEnable)
    {
        glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    }
    else
    {
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    }
    for (GLuint i = 0; i < RenderTargetSlotCount; ++i)
    {
        const RenderTargetBlendDesc& t = d.independentBlendEnable ? d.renderTarget[i] : d.renderTarget[0];
        if (t.blendEnable)
        {
            glEnablei(GL_BLEND, i);
            glBlendFuncSeparatei(i, BlendFactorOf(t.srcBlend), BlendFactorOf(t.destBlend),
                                 BlendFactorOf(t.srcBlendAlpha), BlendFactorOf(t.destBlendAlpha));
            glBlendEquationSeparatei(i, BlendOpOf(t.blendOp), BlendOpOf(t.blendOpAlpha));
        }
        else
        {
            glDisablei(GL_BLEND, i);
        }
        const uint8_t m = t.renderTargetWriteMask;
        glColorMaski(i, (m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0);
    }
    glBlendColor(state_.blendFactor[0], state_.blendFactor[1], state_.blendFactor[2], state_.blendFactor[3]);
    glSampleMaski(0, state_.sampleMask);
}

void GlBackend::ApplyDepthStencil()
{
    const DepthStencilDesc& d =
        state_.depthStencil != nullptr ? state_.depthStencil->GetDesc() : defaultDepthStencil;
    if (d.depthEnable)
    {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareFunc(d.depthFunc));
        glDepthMask(d.depthWriteEnable ? GL_TRUE : GL_FALSE);
    }
    else
    {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
    }
    if (d.stencilEnable)
    {
        glEnable(GL_STENCIL_TEST);
        const GLint ref = static_cast<GLint>(state_.stencilRef & 0xFF);
        glStencilFuncSeparate(GL_FRONT, CompareFunc(d.frontFace.stencilFunc), ref, d.stencilReadMask);
        glStencilFuncSeparate(GL_BACK, CompareFunc(d.backFace.stencilFunc), ref, d.stencilReadMask);
        glStencilOpSeparate(GL_FRONT, StencilOpOf(d.frontFace.stencilFailOp),
                            StencilOpOf(d.frontFace.stencilDepthFailOp),
                            StencilOpOf(d.frontFace.stencilPassOp));
        glStencilOpSeparate(GL_BACK, StencilOpOf(d.backFace.stencilFailOp),
                            StencilOpOf(d.backFace.stencilDepthFailOp),
                            StencilOpOf(d.backFace.stencilPassOp));
        glStencilMask(d.stencilWriteMask);
    }
    else
    {
        glDisable(GL_STENCIL_TEST);
    }
}

uint32_t GlBackend::FramebufferFor(const State& s)
{
    FramebufferEntry key;
    key.count = s.renderTargetCount;
    for (uint32_t i = 0; i < s.renderTargetCount; ++i)
    {
        key.ids[i] = s.renderTargets[i] != nullptr ? s.renderTargets[i]->Id() : 0;
    }
    key.ids[RenderTargetSlotCount] = s.depthView != nullptr ? s.depthView->Id() : 0;
    bool any = false;
    for (uint64_t id : key.ids)
    {
        any = any || id != 0;
    }
    if (!any)
    {
        return emptyFramebuffer_;
    }
    for (const FramebufferEntry& e : framebuffers_)
    {
        if (e.count == key.count && e.ids == key.ids)
        {
            return e.fbo;
        }
    }
    GLuint fbo = 0;
    glCreateFramebuffers(1, &fbo);
    GLenum drawBuffers[RenderTargetSlotCount];
    for (uint32_t i = 0; i < s.renderTargetCount; ++i)
    {
        drawBuffers[i] = GL_NONE;
        if (s.renderTargets[i] != nullptr)
        {
            Attach(fbo, GL_COLOR_ATTACHMENT0 + i, *s.renderTargets[i]);
            drawBuffers[i] = GL_COLOR_ATTACHMENT0 + i;
        }
    }
    glNamedFramebufferDrawBuffers(fbo, static_cast<GLsizei>(s.renderTargetCount), drawBuffers);
    if (s.depthView != nullptr)
    {
        const bool stencil =
            GetFormatInfo(s.depthView->GetTexture()->StorageFormat()).kind == FormatKind::DepthStencil;
        Attach(fbo, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, *s.depthView);
    }
    key.fbo = fbo;
    if (framebuffers_.size() >= 128)
    {
        glDeleteFramebuffers(1, &framebuffers_.front().fbo);
        framebuffers_.erase(framebuffers_.begin());
    }
    framebuffers_.push_back(key);
    return fbo;
}

void GlBackend::ApplyTargets()
{
    const GLuint fbo = FramebufferFor(state_);
    if (fbo != currentFramebuffer_)
    {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        currentFramebuffer_ = fbo;
    }
}

void GlBackend::ApplyViewports()
{
    // No viewport set gives an empty one, which draws nothing, as in Direct3D.
    if (state_.viewportCount == 0)
    {
        glViewportIndexedf(0, 0, 0, 0, 0);
        return;
    }
    for (uint32_t i = 0; i < state_.viewportCount; ++i)
    {
        const Viewport& v = state_.viewports[i];
        glViewportIndexedf(i, v.topLeftX, v.topLeftY, v.width, v.height);
        glDepthRangeIndexed(i, v.minDepth, v.maxDepth);
    }
}

void GlBackend::ApplyInput()
{
    InputLayout* layout = state_.layout;
    GLuint vao = layout != nullptr ? layout->backendName : emptyVertexArray_;
    if (vao != currentVertexArray_)
    {
        glBindVertexArray(vao);
        currentVertexArray_ = vao;
    }
    if (layout != nullptr)
    {
        uint32_t slotsDone = 0;
        for (const InputAttribute& a : layout->Attributes())
        {
            if ((slotsDone & (1u << a.slot)) != 0)
            {
                continue;
            }
            slotsDone |= 1u << a.slot;
            const VertexBufferBinding& b = state_.vertexBuffers[a.slot];
            const GLuint buffer = b.buffer != nullptr ? b.buffer->backendName : 0;
            glVertexArrayVertexBuffer(vao, a.slot, buffer, b.offset, static_cast<GLsizei>(b.stride));
        }
    }
    glVertexArrayElementBuffer(vao, state_.indexBuffer != nullptr ? state_.indexBuffer->backendName : 0);
}

bool GlBackend::PrepareDraw()
{
    Shader* vs = state_.stages[0].shader;
    Shader* ps = state_.stages[1].shader;
    Shader* gs = state_.stages[2].shader;
    if (vs == nullptr || vs->backendName == 0 || (ps != nullptr && ps->backendName == 0) ||
        (gs != nullptr && gs->backendName == 0))
    {
        if (core_->traceEnabled)
        {
            core_->Note("draw skipped: no usable vertex shader or a failed shader");
        }
        return false;
    }
    BindPipeline(graphicsPipeline_);
    if ((dirty_ & DirtyShaders) != 0)
    {
        const GLbitfield bits[3] = {GL_VERTEX_SHADER_BIT, GL_FRAGMENT_SHADER_BIT, GL_GEOMETRY_SHADER_BIT};
        for (uint32_t stage = 0; stage < 3; ++stage)
        {
            Shader* s = state_.stages[stage].shader;
            if (pipelineShaders_[stage] != s)
            {
                glUseProgramStages(graphicsPipeline_, bits[stage], s != nullptr ? s->backendName : 0);
                pipelineShaders_[stage] = s;
            }
        }
        dirty_ &= ~DirtyShaders;
    }
    for (uint32_t stage = 0; stage < 3; ++stage)
    {
        if ((dirty_ & StageBit(stage)) != 0)
        {
            BindStageResources(static_cast<ShaderStage>(stage));
            dirty_ &= ~StageBit(stage);
        }
    }
    if ((dirty_ & DirtyTargets) != 0)
    {
        ApplyTargets();
        dirty_ &= ~DirtyTargets;
    }
    if ((dirty_ & DirtyViewports) != 0)
    {
        ApplyViewports();
        dirty_ &= ~DirtyViewports;
    }
    if ((dirty_ & DirtyScissors) != 0)
    {
        for (uint32_t i = 0; i < state_.scissorCount; ++i)
        {
            const Rect& r = state_.scissors[i];
            glScissorIndexed(i, r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
        }
        dirty_ &= ~DirtyScissors;
    }
    if ((dirty_ & DirtyRasterizer) != 0)
    {
        ApplyRasterizer();
        dirty_ &= ~DirtyRasterizer;
    }
    if ((dirty_ & DirtyBlend) != 0)
    {
        ApplyBlend();
        dirty_ &= ~DirtyBlend;
    }
    if ((dirty_ & DirtyDepth) != 0)
    {
        ApplyDepthStencil();
        dirty_ &= ~DirtyDepth;
    }
    if ((dirty_ & DirtyInput) != 0)
    {
        ApplyInput();
        dirty_ &= ~DirtyInput;
    }
    return true;
}

bool GlBackend::PrepareDispatch()
{
    Shader* cs = state_.stages[3].shader;
    if (cs == nullptr || cs->backendName == 0)
    {
        if (core_->traceEnabled)
        {
            core_->Note("dispatch skipped: no usable compute shader");
        }
        return false;
    }
    BindPipeline(computePipeline_);
    if (pipelineShaders_[3] != cs)
    {
        glUseProgramStages(computePipeline_, GL_COMPUTE_SHADER_BIT, cs->backendName);
        pipelineShaders_[3] = cs;
    }
    BindStageResources(ShaderStage::Compute);
    for (const ShaderImageUse& image : cs->Reflection().images)
    {
        const UnorderedAccessView* view = state_.uavs[image.reg];
        if (view == nullptr || view->GetTexture() == nullptr)
        {
            glBindImageTexture(image.reg, 0, 0, GL_FALSE, 0, GL_READ_WRITE, GL_RGBA8);
            continue;
        }
        const Texture* texture = view->GetTexture();
        const ViewDesc& d = view->Desc();
        const bool layered = d.arraySize > 1 || texture->Desc().dimension == TextureDimension::Texture3D;
        glBindImageTexture(image.reg, texture->backendName, static_cast<GLint>(d.mostDetailedMip),
                           layered ? GL_TRUE : GL_FALSE, static_cast<GLint>(d.firstArraySlice), GL_READ_WRITE,
                           GetFormatInfo(d.format).glInternalFormat);
    }
    return true;
}

Result GlBackend::ReadTexture(Texture& texture, uint32_t subresource, std::vector<uint8_t>* out)
{
    const TextureDesc& desc = texture.Desc();
    out->assign(texture.SubresourceBytes(subresource), 0);
    if (desc.usage == Usage::Staging)
    {
        std::memcpy(out->data(), texture.cpuData.data() + texture.SubresourceOffset(subresource),
                    out->size());
        return Result::Ok;
    }
    const FormatInfo& info = GetFormatInfo(texture.StorageFormat());
    const uint32_t mip = subresource % desc.mipLevels;
    const uint32_t slice = subresource / desc.mipLevels;
    const GLenum target = TargetOf(NaturalDimension(texture));
    const GLint zoffset = IsLayeredTarget(target) && target != GL_TEXTURE_3D && target != GL_TEXTURE_1D_ARRAY
                              ? static_cast<GLint>(slice)
                              : 0;
    const GLint yoffset = target == GL_TEXTURE_1D_ARRAY ? static_cast<GLint>(slice) : 0;
    const auto size = static_cast<GLsizei>(out->size());
    if (info.IsCompressed())
    {
        glGetCompressedTextureSubImage(texture.backendName, static_cast<GLint>(mip), 0, yoffset, zoffset,
                                       texture.MipWidth(mip), texture.MipHeight(mip), texture.MipDepth(mip),
                                       size, out->data());
        return Result::Ok;
    }
    glGetTextureSubImage(texture.backendName, static_cast<GLint>(mip), 0, yoffset, zoffset,
                         texture.MipWidth(mip), texture.MipHeight(mip), texture.MipDepth(mip), info.glFormat,
                         info.glType, size, out->data());
    if (texture.StorageFormat() == Format::D24_Unorm_S8_Uint ||
        texture.StorageFormat() == Format::R24G8_Typeless)
    {
        // GL packs depth in the high 24 bits; Direct3D keeps depth low and stencil in the top byte.
        for (size_t i = 0; i + 4 <= out->size(); i += 4)
        {
            uint32_t v;
            std::memcpy(&v, out->data() + i, 4);
            v = (v >> 8) | ((v & 0xFFu) << 24);
            std::memcpy(out->data() + i, &v, 4);
        }
    }
    return Result::Ok;
}

Result GlBackend::ReadBuffer(Buffer& buffer, std::vector<uint8_t>* out)
{
    if (buffer.Desc().usage == Usage::Staging)
    {
        *out = buffer.cpuData;
        return Result::Ok;
    }
    out->assign(buffer.Desc().byteWidth, 0);
    glGetNamedBufferSubData(buffer.backendName, 0, static_cast<GLsizeiptr>(out->size()), out->data());
    return Result::Ok;
}

void GlBackend::Present(Texture* backBuffer, int windowWidth, int windowHeight)
{
    if (backBuffer == nullptr || windowWidth <= 0 || windowHeight <= 0)
    {
        return;
    }
    const TextureDesc& d = backBuffer->Desc();
    glNamedFramebufferTexture(presentFramebuffer_, GL_COLOR_ATTACHMENT0, backBuffer->backendName, 0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_FRAMEBUFFER_SRGB);
    // Row 0 of the back buffer is the top of the image; the window's row 0 is its bottom.
    const auto w = static_cast<GLint>(d.width);
    const auto h = static_cast<GLint>(d.height);
    glBlitNamedFramebuffer(presentFramebuffer_, 0, 0, 0, w, h, 0, windowHeight, windowWidth, 0,
                           GL_COLOR_BUFFER_BIT,
                           (w == windowWidth && h == windowHeight) ? GL_NEAREST : GL_LINEAR);
    glEnable(GL_FRAMEBUFFER_SRGB);
    glNamedFramebufferTexture(presentFramebuffer_, GL_COLOR_ATTACHMENT0, 0, 0);
    dirty_ |= DirtyRasterizer;
    context_->SwapBuffers();
}

}  // namespace Kiv::Gpu
