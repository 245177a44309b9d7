#pragma once
#include <cstdint>

// Bits of a node's flags.
namespace NodeFlags
{
inline constexpr std::uint32_t None = 0;
inline constexpr std::uint32_t Variable = 2;             // set by variable nodes; informational
inline constexpr std::uint32_t Latent = 4;               // a new latent handle on every fresh entry
inline constexpr std::uint32_t DynamicDataInputs = 8;    // may add dynamic data inputs
inline constexpr std::uint32_t DynamicDataOutputs = 16;  // may add dynamic data outputs
inline constexpr std::uint32_t DynamicExecInputs = 32;   // may add dynamic exec inputs
inline constexpr std::uint32_t DynamicExecOutputs = 64;  // may add dynamic exec outputs
inline constexpr std::uint32_t OrderedOutputs = 1024;    // outputs fire by position; informational
inline constexpr std::uint32_t NoExecPins = 2048;        // a pure node: it never gets exec pins
}  // namespace NodeFlags
