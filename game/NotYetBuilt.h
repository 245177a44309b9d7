#pragma once
#include <vector>

#include "engine/render/RenderList.h"

class GraphicsCommandList;
class Light;
class Scene;

// The one place where the game stands in for its parts that are not built yet. Each entry moves to its part
// when that lands; the README's "Not yet" section lists what is still here.
namespace Kiv::NotYetBuilt
{
// The game's scene submission: the scene the scene provider publishes (CollectScene), seen from the first
// actor tagged "camera" (its camera component's projection), handed to GraphicsEngine::RenderFrame. Until the
// game's own submission lands there is no culling, no player, no effect or particle system, and no light
// follows the player. Without a scene or a camera the frame is drawn empty, from the origin looking along z.
void RenderScene(GraphicsCommandList& commandList);

// The scene's part of a frame, in the scene's order: each visible actor with a mesh as one entry (object ids
// count the scene's actors from 1; skinned with its animator's palette when it has one), and the light of
// every light component, placed for this frame. Both lists are cleared first.
void CollectScene(const Scene& scene, std::vector<RenderEntry>& entries, std::vector<Light*>& lights);
}  // namespace Kiv::NotYetBuilt
