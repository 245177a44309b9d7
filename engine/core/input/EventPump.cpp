/*
 * Folds one mouse motion event into another of the same pointer and window.
 */
#include "engine/core/input/EventPump.h"

namespace Kiv
{
bool JoinMotion(SDL_Event& run, const SDL_Event& next)
{
    if (run.type != SDL_MOUSEMOTION || next.type != SDL_MOUSEMOTION ||
        run.motion.windowID != next.motion.windowID || run.motion.which != next.motion.which)
    {
        return false;
    }
    // Summed before the assignment below, which would otherwise overwrite the distances gathered
    // so far.
    const Sint32 xrel = run.motion.xrel + next.motion.xrel;
    const Sint32 yrel = run.motion.yrel + next.motion.yrel;
    run.motion = next.motion;
    run.motion.xrel = xrel;
    run.motion.yrel = yrel;
    return true;
}
}  // namespace Kiv
