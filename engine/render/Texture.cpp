/*
 * Drops a texture's references in a fixed order that does not depend on field declaration order.
 */
#include "engine/render/Texture.h"

#include "platform/gpu/Resources.h"
#include "platform/gpu/Views.h"

Texture::~Texture()
{
    shaderResourceView.reset();
    depthStencilView.reset();
    unorderedAccessView.reset();
    renderTargetView.reset();
    resource.reset();
}
