#pragma once

namespace Kiv
{
class CapsuleController;

// Decides per move whether two controllers block each other (true) or pass through each other.
class ControllerFilter
{
public:
    virtual ~ControllerFilter() = default;
    virtual bool filter(const CapsuleController& a, const CapsuleController& b) = 0;
};
}  // namespace Kiv
