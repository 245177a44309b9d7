#pragma once

class GraphicsCommandList;

// The one place where the game stands in for its parts that are not built yet. Each entry moves to its part
// when that lands; the README's "Not yet" section lists what is still here.
namespace Kiv::NotYetBuilt
{
// The game's scene submission: the actors of the scene the scene provider publishes, each visible one with a
// mesh component as one entry, seen from the first actor tagged "camera" (its camera component's projection),
// handed to GraphicsEngine::RenderFrame. Until the game's own submission lands there is no culling, no
// player, no effect or particle system, and no light (light components come with the level spawner).
// Without a scene or a camera the frame is drawn empty, from the origin looking along z.
void RenderScene(GraphicsCommandList& commandList);
}  // namespace Kiv::NotYetBuilt
