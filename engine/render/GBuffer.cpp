/*
 * Drops each target's pair of views when the G-buffer ends.
 */
#include "engine/render/GBuffer.h"

#include "platform/gpu/Views.h"

GBuffer::~GBuffer()
{
    for (Target& target : targets)
    {
        target.shaderResourceView.reset();
        target.renderTargetView.reset();
    }
}
