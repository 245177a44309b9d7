#pragma once
// Immutable state objects: samplers, blend, depth-stencil and rasterizer states, input layouts.
#include <array>
#include <memory>
#include <vector>

#include "platform/gpu/FormatTable.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/Object.h"

namespace Kiv::Gpu
{

template <ObjectKind K, typename Desc>
class StateObject final : public Object
{
public:
    StateObject(std::shared_ptr<DeviceCore> core, const Desc& desc) : Object(K, std::move(core)), desc_(desc)
    {
    }
    const Desc& GetDesc() const { return desc_; }

private:
    Desc desc_;
};

using Sampler = StateObject<ObjectKind::Sampler, SamplerDesc>;
using BlendState = StateObject<ObjectKind::BlendState, BlendDesc>;
using DepthStencilState = StateObject<ObjectKind::DepthStencilState, DepthStencilDesc>;
using RasterizerState = StateObject<ObjectKind::RasterizerState, RasterizerDesc>;

// One vertex attribute of a layout, resolved against the vertex shader it was created for.
struct InputAttribute
{
    uint32_t location = 0;
    uint32_t slot = 0;
    uint32_t offset = 0;
    uint32_t divisor = 0;
    const FormatInfo* format = nullptr;
};

class InputLayout final : public Object
{
public:
    InputLayout(std::shared_ptr<DeviceCore> core, std::vector<InputAttribute> attributes)
        : Object(ObjectKind::InputLayout, std::move(core)), attributes_(std::move(attributes))
    {
    }
    const std::vector<InputAttribute>& Attributes() const { return attributes_; }

private:
    std::vector<InputAttribute> attributes_;
};

}  // namespace Kiv::Gpu
