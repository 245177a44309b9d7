#pragma once
#include <cstdint>
#include <map>

struct PipelineState;
class Texture;

// A full-screen draw into a texture, queued for the start of the next frame: the pipeline state, the
// target, the inputs by register, their stages and whether the target is cleared first.
struct RenderTextureRequest
{
    const PipelineState* pipelineState = nullptr;
    Texture* target = nullptr;
    std::map<std::int32_t, Texture*> inputs;
    std::uint32_t stageFlags = 0;
    bool clearTarget = false;
};
