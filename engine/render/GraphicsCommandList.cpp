#include "engine/render/GraphicsCommandList.h"

#include "platform/gpu/CommandList.h"
#include "platform/gpu/DeviceContext.h"

GraphicsCommandList::GraphicsCommandList() = default;

GraphicsCommandList::~GraphicsCommandList() = default;

void GraphicsCommandList::Finish()
{
    ReleaseRecorded();
    if (context != nullptr)
    {
        context->FinishCommandList(&recorded);
    }
}

void GraphicsCommandList::ReleaseRecorded()
{
    recorded.reset();
}
