#pragma once
#include <SDL.h>

namespace Kiv
{
// Adds next to run when both are motion of one pointer in one window; false (run unchanged) otherwise.
bool JoinMotion(SDL_Event& run, const SDL_Event& next);

// The frame's queued events, in order, with each run of pointer motion in one window handed on as a single
// motion event: the distances added up, the position, buttons and time of the run's last event. The input
// service adds the frame's motion into the look action once per motion event it is handed, so a mouse that
// reports a thousand times a second would otherwise turn the camera by as much more as it sent events in the
// frame, changing with the mouse and the frame rate.
template <typename Handle>
void PollEventsJoiningMotion(Handle&& handle)
{
    SDL_Event event;
    SDL_Event motion{};
    bool motionPending = false;
    while (SDL_PollEvent(&event) != 0)
    {
        if (event.type == SDL_MOUSEMOTION)
        {
            if (motionPending && JoinMotion(motion, event))
            {
                continue;
            }
            if (motionPending)
            {
                handle(motion);
            }
            motion = event;
            motionPending = true;
            continue;
        }
        if (motionPending)
        {
            handle(motion);
            motionPending = false;
        }
        handle(event);
    }
    if (motionPending)
    {
        handle(motion);
    }
}

}  // namespace Kiv
