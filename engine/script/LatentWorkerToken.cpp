/*
 * Pairs each OnWorkerStarting with one OnWorkerEnded on the same clock, because the token keeps
 * the clock it started on even if another is installed later.
 */
#include "engine/script/LatentWorkerToken.h"

#include "engine/script/LatentClock.h"
#include "engine/script/LatentResumeLink.h"

LatentWorkerToken LatentWorkerToken::Start()
{
    LatentClock* clock = LatentResumeLink::GetClock();
    if (clock != nullptr)
    {
        clock->OnWorkerStarting();
    }
    return LatentWorkerToken(clock);
}

LatentWorkerToken::LatentWorkerToken(LatentWorkerToken&& other) noexcept : clock(other.clock)
{
    // Otherwise the moved-from token would report the worker's end a second time.
    other.clock = nullptr;
}

LatentWorkerToken::~LatentWorkerToken()
{
    if (clock != nullptr)
    {
        clock->OnWorkerEnded();
    }
}
