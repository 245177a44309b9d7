#include "platform/gpu/GlBackend.h"

#include <glad/gl.h>

#include <algorithm>
#include <cstring>

#include "platform/gpu/DeviceCore.h"
#include "platform/gpu/ErrorState.h"
#include "platform/gpu/FormatTable.h"
#include "platform/gpu/GlBackendDetail.h"
#include "platform/gpu/GlContext.h"
#include "platform/gpu/Resources.h"
#include "platform/gpu/Shader.h"
#include "platform/gpu/States.h"
#include "platform/gpu/Views.h"

// Object creation: GL start-up, making the GL objects of validated objects, releasing and naming them.
namespace Kiv::Gpu
{

using namespace GlDetail;

namespace
{

// GL hands back the pointer registered in Initialise as const void*, so the const has to be cast
// away before the backend's counters can be changed.
void GLAD_API_PTR DebugCallback(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message,
                                const void* user)
{
    static_cast<GlBackend*>(const_cast<void*>(user))->OnDebugMessage(type, message);
}

// Sets how shaders see the channels of a texture whose GL format lacks the Direct3D layout.
// AlphaOnly data sits in the red channel, so a stored 0.5 reads as (0, 0, 0, 0.5); OpaqueBgrx
// reads alpha as 1 whatever the fourth byte holds. Other swizzles leave GL's identity mapping.
// This affects shader reads only, not uploads or rendering into the texture.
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

// Gives the GL namespace that backendName belongs to, as glObjectLabel needs it. It follows what
// MaterialiseView stores: a shader resource view owns a texture name, while render-target and
// depth views own a framebuffer. Kinds without a GL object give 0, which ApplyDebugName takes as
// nothing to label.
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

// Needs the GL context to be current. The framebuffers_ entries go here, while the framebuffer of
// a single view goes through Release.
GlBackend::~GlBackend()
{
    for (const FramebufferEntry& e : framebuffers_)
    {
        glDeleteFramebuffers(1, &e.fbo);
    }
    glDeleteProgramPipelines(1, &graphicsPipeline_);
    glDeleteProgramPipelines(1, &computePipeline_);
    glDeleteBuffers(1, &zeroUniformBuffer_);
    // Initialise fills only the entries for its seven view dimensions. The rest stay 0, and
    // glDeleteTextures ignores 0.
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

// Counts only messages of the error type, both here and in the core's statistics. The text is
// copied into lastError_ because GL's message pointer is valid only during the callback.
void GlBackend::OnDebugMessage(uint32_t type, const char* message)
{
    if (type == GL_DEBUG_TYPE_ERROR)
    {
        ++errorCount_;
        ++core_->stats.glErrors;
        lastError_ = message;
    }
}

namespace
{
// glad passes the user pointer through to each lookup, so the context arrives here without a
// global variable.
GLADapiproc LoadWithContext(void* user, const char* name)
{
    return reinterpret_cast<GLADapiproc>(static_cast<GlContext*>(user)->GetProcAddress(name));
}

// Makes a one-texel, one-level texture holding zeros, for binding where a shader reads an empty
// slot. The format and type must agree with the internal format: the integer formats need
// GL_RGBA_INTEGER, or GL rejects the upload.
GLuint MakeZeroTexture(GLenum target, GLenum internalFormat, GLenum format, GLenum type)
{
    GLuint texture = 0;
    glCreateTextures(target, 1, &texture);
    // Room for the largest case, six cube faces of one texel with four 32-bit channels: 6 * 16 =
    // 96 bytes.
    const uint32_t zeros[6 * 4] = {};
    switch (target)
    {
        case GL_TEXTURE_1D:
            glTextureStorage1D(texture, 1, internalFormat, 1);
            glTextureSubImage1D(texture, 0, 0, 1, format, type, zeros);
            break;
        // For a 1D array GL takes the height as the number of layers, so the 2D calls with 1 by 1
        // give one layer.
        case GL_TEXTURE_1D_ARRAY:
        case GL_TEXTURE_2D:
            glTextureStorage2D(texture, 1, internalFormat, 1, 1);
            glTextureSubImage2D(texture, 0, 0, 0, 1, 1, format, type, zeros);
            break;
        // Storage for a cube map is allocated as 2D and covers all six faces, but the
        // direct-access upload addresses faces as layers, hence a 3D call with depth 6.
        case GL_TEXTURE_CUBE_MAP:
            glTextureStorage2D(texture, 1, internalFormat, 1, 1);
            glTextureSubImage3D(texture, 0, 0, 0, 0, 1, 1, 6, format, type, zeros);
            break;
        // GL counts the layers of a cube array in faces, and the count must be a multiple of six,
        // so one cube is 6.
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
    // The version flag is filled in by the load, so it can only be tested after it. No GL function
    // may be called before this point.
    if (gladLoadGLUserPtr(LoadWithContext, context_) == 0 || !GLAD_GL_VERSION_4_5)
    {
        return SetError(Result::DeviceLost, "OpenGL 4.5 core is not available");
    }
    if (GLAD_GL_KHR_debug || GLAD_GL_VERSION_4_3)
    {
        glEnable(GL_DEBUG_OUTPUT);
        // Synchronous output runs the callback inside the GL call that raised the message, on the
        // same thread, so OnDebugMessage can change its counters without a lock.
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageCallback(DebugCallback, this);
        // The order matters: everything is switched off first, then errors alone are switched back
        // on. The other way round, the errors would be silenced too.
        glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_FALSE);
        glDebugMessageControl(GL_DONT_CARE, GL_DEBUG_TYPE_ERROR, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    }
    if (const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER)); renderer != nullptr)
    {
        rendererName_ = renderer;
    }
    // Direct3D conventions: top-left origin, depth 0..1. Facing then matches Direct3D's without changes.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    // The core profile has no single extension string, so the names are fetched one by one. Either
    // spelling will do, as both extensions use the same sampler parameter, which
    // MaterialiseSampler sets only when this flag is true.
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
    // With this on, the format of the target decides: writes to sRGB formats are encoded and
    // writes to linear ones are left alone, as in Direct3D.
    glEnable(GL_FRAMEBUFFER_SRGB);
    // UploadSubresource hands over rows without padding. With GL's default alignment of 4, a row
    // of 5 one-byte texels would be read as if it took 8 bytes, shearing the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    glCreateProgramPipelines(1, &graphicsPipeline_);
    glCreateProgramPipelines(1, &computePipeline_);

    glCreateBuffers(1, &zeroUniformBuffer_);
    std::vector<uint8_t> zeros(MaxConstantBufferBytes, 0);
    // Flags of 0 make the storage immutable and closed to updates from the CPU, so the zeros can't
    // be overwritten by a later upload.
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
    // With GL_NEVER each comparison fails, so an unset comparison sampler gives 0 whatever the
    // texel or reference value.
    glSamplerParameteri(defaultShadowSampler_, GL_TEXTURE_COMPARE_FUNC, GL_NEVER);

    // The core profile refuses to draw without a vertex array bound, even when the shader reads no
    // vertex attributes.
    glCreateVertexArrays(1, &emptyVertexArray_);
    glCreateFramebuffers(1, &emptyFramebuffer_);
    // A framebuffer without attachments is complete only if its default width and height are above
    // zero. They also bound rasterisation, so nothing beyond 4096 by 4096 produces fragments while
    // it is bound.
    glNamedFramebufferParameteri(emptyFramebuffer_, GL_FRAMEBUFFER_DEFAULT_WIDTH, 4096);
    glNamedFramebufferParameteri(emptyFramebuffer_, GL_FRAMEBUFFER_DEFAULT_HEIGHT, 4096);
    glCreateFramebuffers(1, &presentFramebuffer_);
    ResetState();
    return Result::Ok;
}

// Makes the GL side of an object once; later calls return Ok at once. The kind picks the helper,
// and each static_cast relies on Kind() matching the real class.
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
    // Set whatever the result was, so an object whose creation failed is not tried again. The
    // failure is reported by this call alone.
    object.materialised = true;
    // A name given before the GL object existed can only be applied now, since glObjectLabel needs
    // a created object.
    const std::string name = object.DebugName();
    if (!name.empty())
    {
        ApplyDebugName(object, name);
    }
    return result;
}

// Moves the initial contents from cpuData into a GL buffer and then drops the CPU copy. With no
// initial contents GL gets a null pointer and the buffer starts undefined. A staging buffer keeps
// cpuData and gets no GL name.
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
    // Immutable buffers get fixed storage with no update flags. The others use glNamedBufferData,
    // which leaves them open to updates and to having their storage replaced; the usage value is
    // only a hint to the driver.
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

// Allocates immutable storage for all mip levels and then uploads any initial contents.
// MaterialiseView depends on the immutable storage, because glTextureView refuses a texture
// without it.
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
        // Reached by the remaining layered targets, with arraySize as the layer count. For cube
        // arrays GL counts faces, so two cubes need an arraySize of 12.
        default:
            glTextureStorage3D(name, levels, info.glInternalFormat, desc.width, desc.height, desc.arraySize);
            break;
    }
    glTextureParameteri(name, GL_TEXTURE_MAX_LEVEL, levels - 1);
    SetSwizzle(name, info.swizzle);
    // Must come before the uploads below, since UploadSubresource finds the GL texture through
    // backendName.
    texture.backendName = name;
    if (!texture.cpuData.empty())
    {
        for (uint32_t sub = 0; sub < texture.SubresourceCount(); ++sub)
        {
            const uint32_t mip = sub % desc.mipLevels;
            // cpuData is laid out without padding, so these pitches equal the tight ones
            // UploadSubresource works out and no repacking takes place.
            const uint32_t pitch = RowPitchOf(desc.format, texture.MipWidth(mip));
            UploadSubresource(texture, sub, texture.cpuData.data() + texture.SubresourceOffset(sub), pitch,
                              pitch * RowCountOf(desc.format, texture.MipHeight(mip)));
        }
        texture.cpuData.clear();
        texture.cpuData.shrink_to_fit();
    }
    return Result::Ok;
}

// Writes one whole subresource into existing GL storage. The layout of the incoming bytes follows
// the texture's declared format, while the GL format and type follow its storage format, so the
// two lookups must not be swapped.
void GlBackend::UploadSubresource(Texture& texture, uint32_t subresource, const uint8_t* data,
                                  uint32_t rowPitch, uint32_t depthPitch)
{
    const TextureDesc& desc = texture.Desc();
    const FormatInfo& info = GetFormatInfo(texture.StorageFormat());
    const FormatInfo& dataInfo = GetFormatInfo(desc.format);
    // Subresources run through the mips of one slice before the next slice. With 4 mip levels,
    // subresource 6 is mip 6 % 4 = 2 of slice 6 / 4 = 1.
    const uint32_t mip = subresource % desc.mipLevels;
    const uint32_t slice = subresource / desc.mipLevels;
    const uint32_t w = texture.MipWidth(mip);
    const uint32_t h = texture.MipHeight(mip);
    const uint32_t d = texture.MipDepth(mip);
    const uint32_t tight = RowPitchOf(desc.format, w);
    const uint32_t rows = RowCountOf(desc.format, h);
    // Repack to tight rows when the caller's pitch has padding.
    std::vector<uint8_t> packed;
    // The depth pitch counts only when there is more than one depth slice. For example, a tight
    // row of 20 bytes with a pitch of 32 is repacked, and row 1 moves from byte 32 to byte 20.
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
    // Compressed data takes the storage's internal format in place of a format and type pair, and
    // needs its exact byte count. Rows here are those given by RowCountOf, not texel rows.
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
        // Arrays and cube maps land here. The slice is the z offset, so for a cube map it selects
        // the face; glTextureSubImage2D doesn't accept a cube map.
        default:
            glTextureSubImage3D(texture.backendName, level, 0, 0, slice, w, h, 1, info.glFormat, info.glType,
                                data);
            break;
    }
}

// Makes what a view needs beyond its texture. Views without a texture need nothing here. Shader
// resource views may get a texture view, and target views get a framebuffer, plus a texture view
// in backendName2 when they cover several but not all slices or mips.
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
    // A 3D texture counts as one slice, as its depth is not an array and glTextureView takes it as
    // a single layer.
    const uint32_t slices = tdesc.dimension == TextureDimension::Texture3D ? 1 : tdesc.arraySize;
    const bool fullRange = desc.mostDetailedMip == 0 && desc.mipLevels == tdesc.mipLevels &&
                           desc.firstArraySlice == 0 && desc.arraySize == slices;
    // Depth textures are always viewed through their own storage format.
    const GLenum internal = storage.IsDepth() ? storage.glInternalFormat : viewInfo.glInternalFormat;

    if (view.Kind() == ObjectKind::ShaderResourceView)
    {
        // Any difference in shape, format, range or swizzle calls for a separate GL view. When all
        // agree, backendName stays unset and the texture's own name is used.
        if (desc.dimension == natural && internal == storage.glInternalFormat && fullRange &&
            viewInfo.swizzle == storage.swizzle)
        {
            return Result::Ok;  // the texture itself serves
        }
        GLuint name = 0;
        // The name must come from glGenTextures: glCreateTextures would already give it a target,
        // and glTextureView accepts only a name that has none.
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

// Attaches the mip and slices a view selects. The view must have a texture. backendName2 is tested
// first because its texture view is already narrowed to the range, so level 0 is the right mip.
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
    // Bits of the filter value select linear filtering: 0x10 for minification, 0x04 for
    // magnification, 0x01 between mips; 0x40 asks for anisotropy and forces all three. So 0x14
    // gives GL_LINEAR_MIPMAP_NEAREST with linear magnification.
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
    // Keeps the limits within GL's default range of -1000 to 1000, so a maxLod of FLT_MAX,
    // Direct3D's way of saying no limit, becomes 1000.
    glSamplerParameterf(name, GL_TEXTURE_MIN_LOD, std::max(d.minLod, -1000.0f));
    glSamplerParameterf(name, GL_TEXTURE_MAX_LOD, std::min(d.maxLod, 1000.0f));
    glSamplerParameterfv(name, GL_TEXTURE_BORDER_COLOR, d.borderColor);
    if ((filter & 0x40) != 0 && anisotropySupported_)
    {
        constexpr GLenum TextureMaxAnisotropy = 0x84FE;  // core only from 4.6
        // GL rejects an anisotropy below 1, so a description holding 0 is raised to 1. Without the
        // extension the sampler stays at the trilinear filtering chosen above.
        glSamplerParameterf(name, TextureMaxAnisotropy, static_cast<float>(std::max(1u, d.maxAnisotropy)));
    }
    // Without this bit the compare mode keeps its GL default of none, and sampling a depth texture
    // returns the stored depth.
    if ((filter & 0x80) != 0)
    {
        glSamplerParameteri(name, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glSamplerParameteri(name, GL_TEXTURE_COMPARE_FUNC, CompareFunc(d.comparisonFunc));
    }
    sampler.backendName = name;
    return Result::Ok;
}

// Compiles and links one stage as a separable program, the kind that program pipelines accept,
// then fixes its binding points. Shaders with equal cache keys share one program.
Result GlBackend::MaterialiseShader(Shader& shader)
{
    // Indexed by ShaderStage, so the order must follow that enum.
    static const GLenum types[] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, GL_GEOMETRY_SHADER,
                                   GL_COMPUTE_SHADER};
    std::string key = GlProgramCache::KeyOf(shader);
    // A hit returns before the binding steps below, so the shared program keeps the bindings set
    // when it was first built. Shaders that need different bindings must therefore have different
    // keys.
    if (const uint32_t shared = programs_.Acquire(key); shared != 0)
    {
        shader.backendName = shared;
        return Result::Ok;
    }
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
                // The length GL reports includes the terminating zero, so a log of 12 is read into
                // 12 characters and cut to 11. It has to be read before the program is deleted.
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
    // Each stage has its own range of uniform-block bindings. If the stage's base were 14,
    // register 2 would go to binding 16. Texture units are used as the reflection gives them, with
    // no base added here.
    const uint32_t blockBase = UniformBlockBase(shader.Stage());
    for (const ShaderConstantBufferUse& cb : r.constantBuffers)
    {
        const GLuint index = glGetUniformBlockIndex(program, cb.blockName.c_str());
        // The driver drops blocks and uniforms the shader doesn't use, so a missing one is normal
        // and is skipped, here and in the two loops below.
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
    programs_.Add(std::move(key), program);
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
        // The divisor belongs to the slot, not the attribute. Attributes sharing a slot must agree
        // on it, or the last one sets it for all of them.
        glVertexArrayBindingDivisor(vao, a.slot, a.divisor);
    }
    layout.backendName = vao;
    return Result::Ok;
}

// Marks binding records of a name about to be deleted as unknown. If texture 7 were deleted and GL
// gave 7 to a new texture, an old record of 7 would wrongly match. An argument of 0 skips that
// kind, so records holding 0 stay as they are.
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

// Deletes the GL objects behind a released object, given its names and id. Kinds that own no GL
// object, such as unordered access views, fall through to the default.
void GlBackend::Release(ObjectKind kind, uint32_t name, uint32_t name2, uint64_t id)
{
    switch (kind)
    {
        case ObjectKind::Buffer:
            Forget(0, name, 0);
            glDeleteBuffers(1, &name);
            // Vertex and index buffers are attached to the vertex array and not tracked by Forget,
            // so the input state is marked for setting up again.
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
            // Combined framebuffers that include this view can't be used any more. A match is
            // replaced by the last entry and i stays put, so the moved entry is tested too:
            // removing A from A, B, C leaves C, B, with C looked at next.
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
            // Other shaders with the same key may still use this program, so it is deleted only
            // when the cache's Release returns true.
            if (programs_.Release(name))
            {
                glDeleteProgram(name);
            }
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

// Labels the GL object for debugging tools. Staging resources and shaders that failed to compile
// have no GL name and are skipped. A program shared by several shaders keeps the last label given.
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
    // GL guarantees room for labels of up to 255 characters and raises an error beyond its limit,
    // so longer names are cut. The length is passed explicitly, so the cut text needs no
    // terminator.
    glObjectLabel(identifier, glName, static_cast<GLsizei>(std::min<size_t>(name.size(), 255)), name.data());
}

}  // namespace Kiv::Gpu
