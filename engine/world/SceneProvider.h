#pragma once

class Scene;

namespace Kiv
{
// Publishes the current scene to the rest of the program. The level loader points it at the scene it fills;
// a scene that is destroyed while it is the current one leaves the provider without a scene.
class SceneProvider
{
public:
    Scene* scene = nullptr;
};
}  // namespace Kiv
