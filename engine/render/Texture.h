#pragma once
#include <memory>

namespace Kiv::Gpu
{
class DepthStencilView;
class RenderTargetView;
class ShaderResourceView;
class Texture;
class UnorderedAccessView;
}  // namespace Kiv::Gpu

// A GPU image with the views the renderer made of it, shared by reference counting. Each field may be
// null: a texture loaded from a DDS file holds only its shader-resource view.
class Texture
{
public:
    struct Viewport
    {
        float topLeftX = 0.0f;
        float topLeftY = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
        float minDepth = 0.0f;
        float maxDepth = 1.0f;

        // The whole of a target of that size, depth 0 to 1.
        static Viewport Covering(float w, float h) { return {0.0f, 0.0f, w, h, 0.0f, 1.0f}; }
    };

    Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    // Releases the views before the resource.
    ~Texture();

    Viewport viewport;
    std::shared_ptr<Kiv::Gpu::Texture> resource;
    std::shared_ptr<Kiv::Gpu::RenderTargetView> renderTargetView;
    std::shared_ptr<Kiv::Gpu::UnorderedAccessView> unorderedAccessView;
    std::shared_ptr<Kiv::Gpu::DepthStencilView> depthStencilView;
    std::shared_ptr<Kiv::Gpu::ShaderResourceView> shaderResourceView;
    float clearColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // A DDS image every sample of which has alpha one (EveryTexelOpaque): nothing drawn with it as albedo
    // is cut out.
    bool opaque = false;
};
