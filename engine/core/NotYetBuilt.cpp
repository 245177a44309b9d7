#include "engine/core/NotYetBuilt.h"

namespace Kiv::NotYetBuilt
{
void CreateStateMachineLibrary() {}
bool InitializeRiveContext(std::uint32_t, std::uint32_t)
{
    return true;
}
void ResizeRiveContext(std::int32_t, std::int32_t) {}
void BeginRiveFrame(std::uint32_t, std::uint32_t) {}
void FlushRiveContext() {}
}  // namespace Kiv::NotYetBuilt
