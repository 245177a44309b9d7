#include "engine/core/NotYetBuilt.h"

#include "engine/core/Environment.h"

namespace Kiv
{
// No Scene can exist before the world library is built, so there is nothing to delete.
void SceneDeleter::operator()(Scene*) const noexcept {}
}  // namespace Kiv
