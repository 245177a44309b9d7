#include "engine/render/GraphicsCommandList.h"

GraphicsCommandList::~GraphicsCommandList() = default;

void GraphicsCommandList::Finish()
{
    ReleaseRecorded();
    recorded = true;
}

void GraphicsCommandList::ReleaseRecorded()
{
    recorded = false;
}
