#pragma once
#include "engine/world/physics/ControllerFilter.h"

namespace Kiv
{
// Two character controllers push each other only when both actors are active and both components want
// collisions with controllers; otherwise they pass through each other.
class ControllerFilterCallback : public ControllerFilter
{
public:
    bool filter(const CapsuleController& a, const CapsuleController& b) override;
};
}  // namespace Kiv
