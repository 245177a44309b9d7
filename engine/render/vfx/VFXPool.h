#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/vfx/VFXActor.h"

// The pre-built actors of one named effect, handed out in turn.
struct VFXPool
{
    std::uint64_t nextIndex = 0;
    std::vector<std::unique_ptr<Kiv::VFXActor>> actors;
};
