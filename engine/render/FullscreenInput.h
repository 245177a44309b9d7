#pragma once
#include <cstdint>
#include <string_view>

struct PipelineState;
class Texture;

// One group of textures a full-screen pass reads: count textures bound from the first register on. A
// group with a count of 0 or less binds nothing.
struct FullscreenInput
{
    const Texture* const* textures = nullptr;
    std::int32_t count = 0;
    std::int32_t firstRegister = 0;
};

// What one GraphicsEngine::DrawFullscreenPass was asked to do, for tests that follow the post-processing
// chains: the pass's label, pipeline state, target, first input group, stages and override flags.
struct FullscreenPassCall
{
    std::string_view name;
    const PipelineState* pipelineState = nullptr;
    const Texture* target = nullptr;
    const Texture* input = nullptr;
    std::int32_t inputRegister = -1;
    std::uint32_t stages = 0;
    std::uint32_t overrideFlags = 0;
    bool clearTarget = false;
};
