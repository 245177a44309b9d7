#pragma once
#include <cstdint>

// The one place where the engine core calls subsystems whose libraries are not built yet. Each entry
// moves to its subsystem when that lands; the README's "Not yet" section lists what is still here.
namespace Kiv::NotYetBuilt
{
// The empty state-machine library (asset library).
void CreateStateMachineLibrary();

// The interface render context: made at the client size, resized with the window, one frame begun before
// the physics step and flushed after present (interface library).
bool InitializeRiveContext(std::uint32_t width, std::uint32_t height);
void ResizeRiveContext(std::int32_t width, std::int32_t height);
void BeginRiveFrame(std::uint32_t width, std::uint32_t height);
void FlushRiveContext();
}  // namespace Kiv::NotYetBuilt
