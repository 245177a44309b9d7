/*
 * Works out which GL calls a draw or dispatch still needs and makes only those. Two filters do it:
 * the bits of dirty_ tell PrepareDraw which groups of state_ to visit, and the remembered GL names
 * tell whether a bind would change anything. PrepareDraw clears a group's bit once the group is
 * applied; PrepareDispatch does not look at the bits and relies on the names. Those names hold
 * only while bindings change through them, so after other code has bound something they must be
 * forgotten and the bits set again, as ResetState does. Draw or dispatch only after a true result.
 */
#include <glad/gl.h>

#include <algorithm>

#include "platform/gpu/DeviceCore.h"
#include "platform/gpu/FormatTable.h"
#include "platform/gpu/GlBackend.h"
#include "platform/gpu/GlBackendDetail.h"
#include "platform/gpu/Resources.h"
#include "platform/gpu/Shader.h"
#include "platform/gpu/States.h"
#include "platform/gpu/Views.h"

// State application: the emulated Direct3D state is turned into GL state before each draw or dispatch.
namespace Kiv::Gpu
{

using namespace GlDetail;

namespace
{

// Used when the matching pointer in state_ is null, so the Apply methods read a full description
// either way.
const RasterizerDesc defaultRasterizer{};
const BlendDesc defaultBlend{};
const DepthStencilDesc defaultDepthStencil{};

}  // namespace

void GlBackend::ResetState()
{
    // The emptied state has to reach GL too, hence all dirty bits: without them the next draw
    // would keep the old blend, depth and rasterizer settings.
    state_ = State{};
    dirty_ = ~0u;
    ForgetGlBindings();
}

// GL code outside the layer may run between a command list and the next (or before a ClearState) and
// change or delete what is bound: GL then falls back to name 0, and a draw through a binding the layer
// only remembers would fail. So every binding is made again on first use; that costs a few calls per
// list, against thousands of draws.
void GlBackend::ForgetGlBindings()
{
    // Zero would not serve as the marker: a later request to bind name 0 would compare equal and
    // be skipped.
    constexpr uint32_t unknown = ~0u;  // no GL name
    boundPipeline_ = unknown;
    currentFramebuffer_ = unknown;
    currentVertexArray_ = unknown;
    boundUniformBuffers_.fill(unknown);
    boundTextures_.fill(unknown);
    boundSamplers_.fill(unknown);
}

// Holds one level only: a second save before the restore overwrites the first.
void GlBackend::SaveState()
{
    saved_ = state_;
}

void GlBackend::RestoreState()
{
    state_ = saved_;
    // Draws made since the save may have changed any group, so all are visited again. The
    // remembered names are kept, and a binding that already matches costs no call.
    dirty_ = ~0u;
}

// GL has one pipeline binding for graphics and compute together, so switching between draws and
// dispatches rebinds here, while a run of draws costs one call. A program made current with
// glUseProgram would take precedence over the pipeline.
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
    // Registers are numbered per stage, but GL's uniform buffer points are shared by the whole
    // context, so each stage adds its own base: register 2 lands on blockBase + 2.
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
        // The register finds the view and the unit says where GL gets it; the two numbers are
        // independent.
        const ShaderResourceView* view = slots.resources[t.textureReg];
        GLuint name = 0;
        // A view of another dimension, such as 2D where the shader declares a cube, is treated
        // like an empty slot.
        if (view != nullptr && view->GetTexture() != nullptr && view->Desc().dimension == t.dimension)
        {
            // A view whose kind the shader cannot sample (colour through a shadow sampler, float through
            // an integer sampler) reads the stand-in instead of undefined values.
            const FormatInfo& storage = GetFormatInfo(view->GetTexture()->StorageFormat());
            const bool isUint = storage.kind == FormatKind::Uint;
            const bool isSint = storage.kind == FormatKind::Sint;
            // A signed integer sampler over a Uint texture fails here, since isSint is false. A
            // float sampler accepts every kind but Uint and Sint, depth included; a shadow sampler
            // must also pass the depth test below.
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
        // A sampler object overrides the texture's own parameters. Shadow lookups are defined only
        // with depth comparison on, so they have a separate default.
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
    // GL enables the offset per polygon mode, and wireframe fills as lines, so all three switches
    // move together. The slope factor goes first: depthBias 2 with slope 1.5 becomes
    // glPolygonOffset(1.5, 2).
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
    // The sense is inverted: GL's depth clamp turns off clipping at the near and far planes.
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
        // Without independent blending, target 0's description goes to every slot and the other
        // entries are ignored.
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
        // Bits 0 to 3 are red, green, blue and alpha, so a mask of 7 leaves the target's alpha
        // alone. The mask also limits unblended writes and is therefore set in both cases.
        const uint8_t m = t.renderTargetWriteMask;
        glColorMaski(i, (m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0);
    }
    // The blend factor and sample mask live in state_, not in the blend object, so a change to
    // either reaches GL only when DirtyBlend is set.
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
        // The depth mask limits clears as well, so a depth clear made after this has to turn it on
        // first.
        glDepthMask(GL_FALSE);
    }
    if (d.stencilEnable)
    {
        glEnable(GL_STENCIL_TEST);
        // Only the low 8 bits count: 0x1FF becomes 0xFF. GL takes the reference together with the
        // compare function, so a new stencilRef needs DirtyDepth.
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

// Looks up a framebuffer by the ids of its views and builds one on a miss. The depth view's id
// sits behind the colour slots, at index RenderTargetSlotCount, and 0 marks an empty slot: colour
// view 7 with depth view 9 gives count 1 and ids that start with 7 and end with 9.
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
    // emptyFramebuffer_ stays outside the cache, so eviction cannot delete it.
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
        // GL_NONE holds the place of a gap: with targets in slots 0 and 2, shader output 1 is
        // dropped and output 2 still reaches attachment 2.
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
        // A combined format needs the combined attachment point, or the stencil part would not be
        // attached.
        const bool stencil =
            GetFormatInfo(s.depthView->GetTexture()->StorageFormat()).kind == FormatKind::DepthStencil;
        Attach(fbo, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, *s.depthView);
    }
    key.fbo = fbo;
    // Evicts the oldest entry, not the least used. The new framebuffer is created before the old
    // one is deleted, so it cannot get the same name, and ApplyTargets sees a change even if the
    // evicted one was bound.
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
    // The core profile draws only with a vertex array bound, so a draw without a layout uses an
    // empty one.
    GLuint vao = layout != nullptr ? layout->backendName : emptyVertexArray_;
    if (vao != currentVertexArray_)
    {
        glBindVertexArray(vao);
        currentVertexArray_ = vao;
    }
    if (layout != nullptr)
    {
        // Several attributes may share a slot, whose buffer is set once: slots 0, 0, 1 make two
        // calls and leave the mask at 3. Slots must stay below 32 for the shift.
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
            // Vertex and index buffers belong to the vertex array, so another layout brings back
            // its own old buffers. They are set even when the array was already bound.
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
    // Pixel and geometry shaders may be absent, but one that is set without a GL program stops the
    // draw. The dirty bits are still untouched here, so the pending changes wait for the next
    // draw.
    if (vs == nullptr || vs->backendName == 0 || (ps != nullptr && ps->backendName == 0) ||
        (gs != nullptr && gs->backendName == 0))
    {
        if (core_->traceEnabled)
        {
            core_->Note("draw skipped: no usable vertex shader or a failed shader");
        }
        return false;
    }
    // Stands outside the dirty checks because a dispatch may have bound the compute pipeline
    // without setting a bit.
    BindPipeline(graphicsPipeline_);
    if ((dirty_ & DirtyShaders) != 0)
    {
        // The order must match state_.stages: vertex, pixel, geometry.
        const GLbitfield bits[3] = {GL_VERTEX_SHADER_BIT, GL_FRAGMENT_SHADER_BIT, GL_GEOMETRY_SHADER_BIT};
        for (uint32_t stage = 0; stage < 3; ++stage)
        {
            Shader* s = state_.stages[stage].shader;
            if (pipelineShaders_[stage] != s)
            {
                // Program 0 empties the stage; otherwise a geometry shader from an earlier draw
                // would keep running.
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
            // GL rejects a negative size and would keep the old rectangle. Left 10 and right 4
            // give width 0, which lets nothing through.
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
    // Leaves DirtyShaders alone, so a dispatch does not swallow changes that a later draw still
    // has to apply.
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
            // Unbinds the unit, so the shader cannot write to an image left there by an earlier
            // dispatch.
            glBindImageTexture(image.reg, 0, 0, GL_FALSE, 0, GL_READ_WRITE, GL_RGBA8);
            continue;
        }
        const Texture* texture = view->GetTexture();
        const ViewDesc& d = view->Desc();
        // A 3D texture is bound layered whatever arraySize says, so the shader can reach its depth
        // slices.
        const bool layered = d.arraySize > 1 || texture->Desc().dimension == TextureDimension::Texture3D;
        glBindImageTexture(image.reg, texture->backendName, static_cast<GLint>(d.mostDetailedMip),
                           layered ? GL_TRUE : GL_FALSE, static_cast<GLint>(d.firstArraySlice), GL_READ_WRITE,
                           GetFormatInfo(d.format).glInternalFormat);
    }
    return true;
}

}  // namespace Kiv::Gpu
