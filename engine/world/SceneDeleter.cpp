/*
 * Destroys the scene where its full type is included, so its destructor runs.
 */
#include "engine/core/Environment.h"
#include "engine/world/Scene.h"

namespace Kiv
{
void SceneDeleter::operator()(Scene* scene) const noexcept
{
    delete scene;
}
}  // namespace Kiv
