#pragma once
#include <SDL.h>

#include <array>
#include <cstddef>

namespace Kiv
{
// Adds next to run when both are motion of one pointer in one window; false (run unchanged) otherwise.
bool JoinMotion(SDL_Event& run, const SDL_Event& next);

// The frame's queued events, with the frame's pointer motion in each window handed on as a single motion
// event: the distances added up, the position, buttons and time of its last part. The input service adds
// the frame's motion into the look action once per motion event it is handed, so a mouse that reports a
// thousand times a second would otherwise turn the camera by as much more as it sent events in the frame,
// changing with the mouse, the frame rate and whatever else came between the parts (a held key's repeats,
// clicks). The other events are handed on in their order, the joined motion after them; the service
// composes its actions once a frame, so a click still lands at the frame's last pointer position.
template <typename Handle>
void PollEventsJoiningMotion(Handle&& handle)
{
    // One run per window and pointer that moved in the frame; a frame with more hands the oldest on early.
    constexpr std::size_t MaxRuns = 4;
    std::array<SDL_Event, MaxRuns> runs{};
    std::size_t runCount = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
    {
        if (event.type != SDL_MOUSEMOTION)
        {
            handle(event);
            continue;
        }
        bool joined = false;
        for (std::size_t run = 0; run < runCount && !joined; ++run)
        {
            joined = JoinMotion(runs[run], event);
        }
        if (joined)
        {
            continue;
        }
        if (runCount == MaxRuns)
        {
            handle(runs[0]);
            for (std::size_t run = 1; run < MaxRuns; ++run)
            {
                runs[run - 1] = runs[run];
            }
            --runCount;
        }
        runs[runCount++] = event;
    }
    for (std::size_t run = 0; run < runCount; ++run)
    {
        handle(runs[run]);
    }
}

}  // namespace Kiv
