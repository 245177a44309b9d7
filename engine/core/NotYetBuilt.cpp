/*
 * Gives the state-machine library call an empty body, so calling it changes nothing.
 */
#include "engine/core/NotYetBuilt.h"

namespace Kiv::NotYetBuilt
{
void CreateStateMachineLibrary() {}
}  // namespace Kiv::NotYetBuilt
