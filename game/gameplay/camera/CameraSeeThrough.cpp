/*
 * Tracks a short list of actors in a fixed array and moves the opacity of each down while it is
 * held and up while it is not, one step per End.
 */
#include "game/gameplay/camera/CameraSeeThrough.h"

#include <algorithm>

void CameraSeeThrough::Begin()
{
    for (std::size_t i = 0; i < myCount; ++i)
    {
        myEntries[i].held = false;
    }
}

void CameraSeeThrough::Hold(const Actor* actor)
{
    if (actor == nullptr)
    {
        return;
    }
    for (std::size_t i = 0; i < myCount; ++i)
    {
        if (myEntries[i].actor == actor)
        {
            myEntries[i].held = true;
            return;
        }
    }
    if (myCount < Capacity)
    {
        // A new entry starts whole, so it fades in from full opacity.
        myEntries[myCount++] = {actor, 1.0f, true};
    }
}

void CameraSeeThrough::End(float deltaSeconds)
{
    // The fade covers 0.65 in 0.2 s, or 3.25 per second: about 0.054 at a 1/60 s step.
    const float step = std::max(deltaSeconds, 0.0f) * (1.0f - Opacity) / FadeSeconds;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < myCount; ++i)
    {
        Entry entry = myEntries[i];
        entry.opacity =
            entry.held ? std::max(entry.opacity - step, Opacity) : std::min(entry.opacity + step, 1.0f);
        if (entry.held || entry.opacity < 1.0f)
        {
            // Survivors are packed toward the front in order; kept does not pass i, so no unread
            // entry is overwritten.
            myEntries[kept++] = entry;
        }
    }
    myCount = kept;
}

void CameraSeeThrough::LetGo(float deltaSeconds)
{
    Begin();
    End(deltaSeconds);
}

float CameraSeeThrough::OpacityOf(const Actor* actor) const
{
    for (std::size_t i = 0; i < myCount; ++i)
    {
        if (myEntries[i].actor == actor)
        {
            return myEntries[i].opacity;
        }
    }
    return 1.0f;
}
