#pragma once

namespace Kiv
{
// The fixed physics slot of the frame loop: frame times accumulate, and a frame owes a step once a whole
// step has gathered. At most one step a frame and no cap, so a slow frame is followed by frames that each
// step once until the backlog is gone (no catch-up burst).
class PhysicsStepClock
{
public:
    // The single-precision value nearest to 1/60.
    static constexpr float StepSeconds = 1.0f / 60.0f;

    // Adds the frame's time; true when this frame owes a step (the step is then taken off the total).
    bool Advance(float deltaSeconds)
    {
        accumulator += deltaSeconds;
        if (accumulator >= StepSeconds)
        {
            accumulator -= StepSeconds;
            return true;
        }
        return false;
    }

    float GetAccumulated() const { return accumulator; }

private:
    float accumulator = 0.0f;
};
}  // namespace Kiv
