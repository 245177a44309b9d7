#include "engine/core/NotYetBuilt.h"

namespace Kiv::NotYetBuilt
{
void CreateStateMachineLibrary() {}
void CreateVideoManager() {}
}  // namespace Kiv::NotYetBuilt
