/*
 * Keeps the transform stack for drawing artboards and forwards each draw to the render context
 * with the current transform.
 */
#include "platform/vui/Renderer.h"

#include "platform/vui/RenderContext.h"

namespace Kiv::Vui
{
void Renderer::Save()
{
    if (saved.size() >= MaxSaveDepth)
    {
        ++unmatchedSaves;
        return;
    }
    saved.push_back(current);
}

void Renderer::Restore()
{
    // Surplus saves are undone first: after 66 saves, two restores only count down and the third
    // pops.
    if (unmatchedSaves > 0)
    {
        --unmatchedSaves;
        return;
    }
    if (!saved.empty())
    {
        current = saved.back();
        saved.pop_back();
    }
}

void Renderer::Transform(const Transform2D& transform)
{
    current = current.After(transform);
}

void Renderer::DrawArtboard(const std::shared_ptr<ArtboardContent>& content)
{
    if (content != nullptr)
    {
        context.Draw(content, current);
    }
}
}  // namespace Kiv::Vui
