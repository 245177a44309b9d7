/*
 * Translates the pipeline presets into GPU state descriptions. Each function starts from a default
 * description and changes only the fields in which its preset differs, so a change to those
 * defaults reaches every preset that does not set the field itself. A mode outside the listed
 * cases gets the plain defaults, not an error.
 */
#include "engine/render/PipelineModes.h"

using namespace Kiv::Gpu;

RasterizerDesc RasterizerDescFor(RasterizerMode mode, DepthStencilMode depthMode)
{
    RasterizerDesc desc;  // solid, back-face culling, clockwise front, no bias, depth clip on
    switch (mode)
    {
        case RasterizerMode::NoCulling:
            desc.cullMode = CullMode::None;
            break;
        case RasterizerMode::FrontSlopeBias:
            // With front faces culled, the back faces are what is drawn. The bias grows with the
            // depth slope: a slope of 0.02 adds 0.01, a surface square to the view adds nothing.
            desc.cullMode = CullMode::Front;
            desc.slopeScaledDepthBias = 0.5f;
            break;
        case RasterizerMode::Wireframe:
            desc.fillMode = FillMode::Wireframe;
            // The one place where the depth mode matters to the rasterizer: wireframe gets a bias
            // only together with OffLessEqual.
            if (depthMode == DepthStencilMode::OffLessEqual)
            {
                desc.depthBias = 1;
                desc.slopeScaledDepthBias = 2.5f;
            }
            break;
        case RasterizerMode::DepthBias:
            desc.depthBias = 2;
            desc.slopeScaledDepthBias = 5.0f;
            break;
        case RasterizerMode::Back:
        default:
            break;
    }
    return desc;
}

DepthStencilDesc DepthStencilDescFor(DepthStencilMode mode)
{
    DepthStencilDesc desc;  // LESS with writes, stencil off, masks 0xFF, KEEP / ALWAYS on both faces
    switch (mode)
    {
        case DepthStencilMode::Off:
            desc.depthEnable = false;
            desc.depthWriteEnable = false;
            desc.depthFunc = ComparisonFunc::Always;
            break;
        // Keeps the LESS test: what is drawn is hidden by nearer surfaces already in the depth
        // buffer, but leaves no depth to hide later draws.
        case DepthStencilMode::LessNoWrite:
            desc.depthWriteEnable = false;
            break;
        case DepthStencilMode::EqualStencil:
            // Passes only where exactly the same depth is already stored, so the geometry has to
            // be drawn with depth writes beforehand.
            desc.depthWriteEnable = false;
            desc.depthFunc = ComparisonFunc::Equal;
            desc.stencilEnable = true;
            break;
        case DepthStencilMode::OffLessEqual:
            desc.depthEnable = false;
            desc.depthWriteEnable = false;
            desc.depthFunc = ComparisonFunc::LessEqual;
            break;
        case DepthStencilMode::Less:
        case DepthStencilMode::LessAlso:
        default:
            break;
    }
    return desc;
}

DepthStencilDesc DepthStencilDescFor(DepthStencilMode mode, FarPlaneTest farPlaneTest)
{
    DepthStencilDesc desc = DepthStencilDescFor(mode);
    if (farPlaneTest != FarPlaneTest::None)
    {
        // Replaces the mode's depth settings and turns its stencil test off. For a pass drawn at
        // depth 1, Greater succeeds where something nearer is stored (1 > 0.4), and LessEqual only
        // where the buffer still holds 1.
        desc.depthEnable = true;
        desc.depthWriteEnable = false;
        desc.stencilEnable = false;
        desc.depthFunc =
            farPlaneTest == FarPlaneTest::Geometry ? ComparisonFunc::Greater : ComparisonFunc::LessEqual;
    }
    return desc;
}

BlendDesc BlendDescFor(BlendMode mode)
{
    BlendDesc desc;  // every target opaque: ONE, ZERO, ADD for colour and alpha, all channels written
    RenderTargetBlendDesc& target = desc.renderTarget[0];
    switch (mode)
    {
        case BlendMode::Alpha:
            // At a source alpha of 0.25 the colour is a quarter source and three quarters
            // destination. The target's alpha is not blended but replaced by the source's.
            target.blendEnable = true;
            target.srcBlend = Blend::SrcAlpha;
            target.destBlend = Blend::InvSrcAlpha;
            target.srcBlendAlpha = Blend::One;
            target.destBlendAlpha = Blend::Zero;
            break;
        case BlendMode::Premultiplied:
            // The source colour must already be multiplied by its alpha, so it is added unscaled.
            // Alpha accumulates: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
            target.blendEnable = true;
            target.srcBlend = Blend::One;
            target.destBlend = Blend::InvSrcAlpha;
            target.srcBlendAlpha = Blend::One;
            target.destBlendAlpha = Blend::InvSrcAlpha;
            break;
        case BlendMode::Additive:
            // Nothing is taken away from the destination, so overlapping draws only brighten;
            // source alpha scales what is added.
            target.blendEnable = true;
            target.srcBlend = Blend::SrcAlpha;
            target.destBlend = Blend::One;
            target.srcBlendAlpha = Blend::One;
            target.destBlendAlpha = Blend::One;
            break;
        case BlendMode::Opaque:
        default:
            break;
    }
    return desc;
}
