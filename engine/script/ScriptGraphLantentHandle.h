#pragma once
#include <cstdint>

// Value of the "Latent Handle" script type: the number naming one activation of a latent node (0: none).
struct ScriptGraphLantentHandle
{
    std::uint32_t handle = 0;
};
