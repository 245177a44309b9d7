#include "engine/core/NotYetBuilt.h"

namespace Kiv::NotYetBuilt
{
void CreateMeshLibrary() {}
void CreateStateMachineLibrary() {}
void CreateVideoManager() {}
}  // namespace Kiv::NotYetBuilt
