#pragma once
#include <cstdint>

// The one place where the engine core calls subsystems whose libraries are not built yet. Each entry
// moves to its subsystem when that lands; the README's "Not yet" section lists what is still here.
namespace Kiv::NotYetBuilt
{
// The empty state-machine library (asset library).
void CreateStateMachineLibrary();

}  // namespace Kiv::NotYetBuilt
