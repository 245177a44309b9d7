#pragma once

// Base of the renderer's command lists.
class RHICommandList
{
public:
    RHICommandList() = default;
    RHICommandList(const RHICommandList&) = delete;
    RHICommandList& operator=(const RHICommandList&) = delete;
    virtual ~RHICommandList() = default;
};
