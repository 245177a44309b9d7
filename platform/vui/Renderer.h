#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/vui/Transform2D.h"

namespace Kiv::Vui
{
class ArtboardContent;
class RenderContext;

// What scenes draw with: a transform stack over the frame of a render context. Draws outside a begun frame
// are ignored.
class Renderer
{
public:
    static constexpr std::size_t MaxSaveDepth = 64;

    explicit Renderer(RenderContext& context) : context(context) {}

    void Save();
    // Without a matching Save, nothing happens.
    void Restore();
    // Applies `transform` before the current one (the way nested coordinate systems compose).
    void Transform(const Transform2D& transform);
    const Transform2D& CurrentTransform() const { return current; }

    // Draws the artboard state, as it is now, under the current transform.
    void DrawArtboard(const std::shared_ptr<ArtboardContent>& content);

private:
    RenderContext& context;
    Transform2D current;
    std::vector<Transform2D> saved;
    std::size_t unmatchedSaves = 0;  // saves beyond the bound, so their restores stay balanced
};
}  // namespace Kiv::Vui
