/*
 * Ends all tracked subscriptions, then frees and clears their records, so the destructor finds
 * nothing left after an earlier EndSubscriptions.
 */
#include "engine/core/event/SafeListener.h"

namespace Kiv
{
SafeListener::~SafeListener()
{
    EndSubscriptions();
}

void SafeListener::EndSubscriptions()
{
    for (ISafeListenerRef* ref : refs)
    {
        ref->Unsubscribe();
    }
    ReleaseRefs();
}

void SafeListener::ReleaseRefs()
{
    for (ISafeListenerRef* ref : refs)
    {
        delete ref;
    }
    refs.clear();
    refs.shrink_to_fit();
}
}  // namespace Kiv
